#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <optional>

#include "bench/UpdateLimit.h"

namespace nv7bench {

using SteadyClock = std::chrono::steady_clock;

void print(const QString& text);
void printError(const QString& text);
QString fixed(double value, int decimals);
double secondsBetween(SteadyClock::time_point from, SteadyClock::time_point to);

// What a finished child process cost: its wall time from spawn to exit and
// what the kernel accounted to it (wait4).
struct ChildCost {
    int exitStatus = -1;  // -1: did not start or was killed
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakResidentMiB = 0;
};

// Runs program with arguments, standard input from /dev/null, standard
// output to outputFile (or /dev/null) and standard error to /dev/null, with
// extra environment entries.
ChildCost runChild(const QString& program, const QStringList& arguments,
                   const QStringList& environment, const QString& outputFile = QString());

// nv7sim --pace on a link in a temporary folder, for as long as this lives.
class SimProcess {
  public:
    // problem is set when the simulator did not come up.
    SimProcess(const QString& program, const QStringList& arguments, QString& problem);
    ~SimProcess();
    QString link() const { return link_; }
    qint64 processId() const { return process_.processId(); }
    // Asks the simulator for its device time so far (SIGUSR2); nothing when
    // no answer came within a few seconds.
    std::optional<DeviceSeconds> deviceTime();

  private:
    QTemporaryDir dir_;
    QProcess process_;
    QString link_;
};

// Real-time round-robin priority 1 for this process and the children it
// starts from now on; false when the system does not permit it.
bool raisePriority();

// The directory nv7bench lives in, where the other programs are built.
QString programDirectory();

}  // namespace nv7bench
