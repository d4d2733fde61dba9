#pragma once

#include <QDateTime>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "flows/UnitRecord.h"
#include "station/WorkerEvents.h"

namespace nv7 {

// How a port's worker is started: the command line's repeat mode with its
// progress stream.
struct WorkerLaunch {
    QString program;
    QStringList arguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

// Supervises the worker process of one port: starts it, reads its progress
// stream, answers its power-cycle prompt, stops it, and stands in for it
// when it dies or hangs: the unit under way ends NG with the reason and its
// record, and a fresh worker is started for the next unit. The worker runs
// the update; the supervisor never touches the port.
class StationWorker : public QObject {
    Q_OBJECT
  public:
    explicit StationWorker(const QString& portName, QObject* parent = nullptr);
    ~StationWorker() override;

    QString PortName() const { return portName_; }

    // A worker silent for longer than this has hung. Its heartbeat comes
    // every 2 s while its event loop runs, which it does in every wait of an
    // update; only the power-cycle prompt, answered here, blocks it.
    void SetHangAfterMs(int ms) { hangAfterMs_ = ms; }
    void SetRestartDelayMs(int ms) { restartDelayMs_ = ms; }
    // The record of a unit the worker could not record itself: the port,
    // CPU, bit rate and image as the station starts the workers.
    void SetRecordTemplate(const UnitRecord& record, const QString& recordFile);

    void Start(const WorkerLaunch& launch);
    // Ends the repeat mode once the running unit has finished.
    void Stop();
    // The operator has switched the R/W off and on.
    void ConfirmPowerCycle();

    bool Running() const;
    bool UnitUnderWay() const { return unitUnderWay_; }
    bool WaitingForPowerCycle() const { return promptPending_; }
    int OkCount() const { return ok_; }
    int NgCount() const { return ng_; }
    // The log lines of the last unit (of the one under way while it runs).
    const QStringList& UnitLog() const { return unitLog_; }

  signals:
    void Activity(const QString& text);
    void Progress(const QString& title, int done, int total, int secondsLeft);  // -1: not yet
    void ProgressEnded();
    void PowerCyclePrompt(bool waiting);
    void UnitStarted();
    void UnitFinished(const UnitOutcome& outcome);
    void CountsChanged(int ok, int ng);
    // The worker has ended for good: stopped, or it could not run.
    void Ended(const QString& reason);

  private:
    void Launch();
    void ReadStandardOutput();
    void ReadStandardError();
    void Handle(const WorkerEvent& event);
    void TakeRecord(const QJsonObject& record);
    void FinishUnit();
    void WorkerFinished(int exitCode, QProcess::ExitStatus status);
    void Hung();
    void StandIn(const QString& reason);
    void KeepAlive();

    QString portName_;
    WorkerLaunch launch_;
    std::unique_ptr<QProcess> process_;
    QTimer watchdog_;
    int hangAfterMs_ = 30000;
    int restartDelayMs_ = 3000;
    UnitRecord recordTemplate_;
    QString recordFile_;

    bool stopping_ = false;
    bool hung_ = false;
    bool unitSeen_ = false;  // by the worker running now
    int failedStarts_ = 0;   // workers in a row that ended before their first unit
    bool promptPending_ = false;
    bool unitUnderWay_ = false;
    bool recordSeen_ = false;
    QDateTime unitStart_;
    UnitOutcome outcome_;
    QString lastMessage_;
    QString lastStep_;
    QByteArray errorText_;  // standard error's unfinished line
    QStringList unitLog_;
    int ok_ = 0;
    int ng_ = 0;
};

}  // namespace nv7
