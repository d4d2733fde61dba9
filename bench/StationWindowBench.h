#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace nv7bench {

// Where the station windows of a bench run show: the display in DISPLAY, an
// Xvfb of the bench's own when there is none and Xvfb is installed, else
// Qt's offscreen platform (which paints into memory and shows nothing).
class StationDisplay {
  public:
    explicit StationDisplay(bool offscreen);
    ~StationDisplay();
    StationDisplay(const StationDisplay&) = delete;
    StationDisplay& operator=(const StationDisplay&) = delete;

    // "offscreen", "X display :1" or "Xvfb :3 (started by the bench)".
    QString description() const { return description_; }
    void addTo(QProcessEnvironment& environment) const;

  private:
    QProcess xvfb_;
    QString display_;  // empty: offscreen
    QString description_;
};

// What a run of the station window cost and gave.
struct WindowStationFigures {
    double wallSeconds = 0;  // from the window's start to the last port's K-th record
    double windowCpuSeconds = 0;
    double windowPeakMB = 0;  // VmHWM, in 10^6 bytes
    double workerPeakMB = 0;  // the largest VmHWM of the workers
    int workers = 0;          // worker processes seen
    QString bootSpeed;        // as the workers were started
    int ok = 0;
    int ng = 0;
    double workersEndSeconds = 0;  // from the window's SIGTERM until its last worker had ended
    bool clean = true;  // every port came to its K units, and every worker ended with the window
};

// nv7update --station --start on ports paced simulators, units units each.
WindowStationFigures runWindowStation(const StationDisplay& display, const QString& access,
                                      int ports, int units);

}  // namespace nv7bench
