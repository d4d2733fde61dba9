#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace nv7test {

// A program that the test interrupts (SIGINT, SIGTERM) must get the signal
// even when the tests run as a script's background job, which starts with
// SIGINT ignored and passes that on: the tool keeps an ignored interrupt
// ignored. Set before the process starts.
void StartWithDefaultSignals(QProcess& process);

// One nv7sim process serving the R/W on a pseudo-terminal, for the tests
// that run the real programs. The link is made at linkPath; bytes at the
// wire rate (--pace); the demo access settings unless extra arguments say
// otherwise.
class Nv7SimProcess {
  public:
    Nv7SimProcess(const QString& linkPath, const QStringList& extra);
    ~Nv7SimProcess() { stop(); }
    Nv7SimProcess(const Nv7SimProcess&) = delete;
    Nv7SimProcess& operator=(const Nv7SimProcess&) = delete;

    const QString& link() const { return link_; }
    // True once nv7sim printed "ready <link>".
    bool ready() const { return ready_; }
    // Ends it the way that writes --flash-out and --state (SIGTERM).
    void stop();
    // SIGUSR1, then the time the R/W is deaf while it powers up.
    void powerCycle();
    // SIGHUP: the R/W taken off the line, or, the next time, a new unit put on.
    void swapUnit();
    // For a power-cycle command that signals it itself.
    qint64 processId() const { return process_.processId(); }
    // What it printed after "ready", and its exit status, once stopped.
    QString output();
    int exitCode() const { return process_.exitCode(); }

    static QString program();
    static QString demoAccessFile();

  private:
    QProcess process_;
    QString link_;
    bool ready_ = false;
};

}  // namespace nv7test
