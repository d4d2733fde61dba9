/*
 * Runs one worker process through QProcess and turns its output into signals. Launch starts the
 * process and the watchdog; each parsed line of standard output then passes through KeepAlive,
 * which restarts the watchdog, and Handle, which updates the unit's state. A unit opens with the
 * "unit" event and is closed by FinishUnit, either on "counts" or through StandIn when the process
 * ends first. Every end of a process, whether ordered, crashed, killed as hung or failed to start,
 * goes through WorkerFinished, which reports a stop, gives up or schedules the next Launch.
 */
#include "station/StationWorker.h"

#include <QCoreApplication>
#include <QJsonArray>

#include "platform/Signals.h"

namespace nv7 {

namespace {

// A worker that ends this many times in a row before its first unit (a port
// that is gone, an option it refuses) is not started again.
constexpr int kMostFailedStarts = 3;

}  // namespace

StationWorker::StationWorker(const QString& portName, QObject* parent)
    : QObject(parent), portName_(portName) {
    watchdog_.setSingleShot(true);
    connect(&watchdog_, &QTimer::timeout, this, &StationWorker::Hung);
}

StationWorker::~StationWorker() {
    if (process_) {
        // Cuts the connections first, so that the process ending below cannot call WorkerFinished
        // on an object being destroyed.
        process_->disconnect(this);
        // The window goes: the worker finishes its unit and ends (SIGTERM),
        // as it would if the window died.
        process_->terminate();
        process_->waitForFinished(1000);
    }
}

// With an empty recordFile, StandIn writes no record.
void StationWorker::SetRecordTemplate(const UnitRecord& record, const QString& recordFile) {
    recordTemplate_ = record;
    recordFile_ = recordFile;
}

// While a worker is still running, the new launch settings only take effect at the next Launch.
// Clearing stopping_ also withdraws an earlier Stop: when the terminated worker ends,
// WorkerFinished takes the restart path instead of reporting Ended.
void StationWorker::Start(const WorkerLaunch& launch) {
    launch_ = launch;
    stopping_ = false;
    failedStarts_ = 0;
    if (!Running())
        Launch();
}

void StationWorker::Launch() {
    hung_ = false;
    unitSeen_ = false;
    errorText_.clear();
    promptPending_ = false;
    process_ = std::make_unique<QProcess>();
    EndWithThisProcess(*process_);
    process_->setProcessEnvironment(launch_.environment);
    connect(process_.get(), &QProcess::readyReadStandardOutput, this,
            &StationWorker::ReadStandardOutput);
    connect(process_.get(), &QProcess::readyReadStandardError, this,
            &StationWorker::ReadStandardError);
    connect(process_.get(), &QProcess::finished, this, &StationWorker::WorkerFinished);
    // QProcess emits no finished signal for a program that could not be started, so that case is
    // passed on by hand. Other errors are left to finished, or the same end would be handled
    // twice.
    connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            WorkerFinished(-1, QProcess::CrashExit);
    });
    emit Activity(tr("起動中..."));
    // The watchdog is armed before start() because a failed start may be reported from inside that
    // call, and WorkerFinished must then find a timer it can stop. For the same reason nothing
    // uses process_ after start().
    KeepAlive();
    process_->start(launch_.program, launch_.arguments);
}

// Between workers, during the restart delay for instance, there is no process whose end could
// report the stop, so Ended is emitted at once. The pending restart then sees stopping_ and does
// nothing.
void StationWorker::Stop() {
    stopping_ = true;
    if (Running())
        process_->terminate();
    else
        emit Ended(QString());
}

void StationWorker::ConfirmPowerCycle() {
    if (!promptPending_ || !Running())
        return;
    // promptPending_ stays set until the worker sends "prompt_done", so the watchdog remains off
    // until then.
    process_->write("\n");
}

bool StationWorker::Running() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

void StationWorker::KeepAlive() {
    if (!promptPending_)
        watchdog_.start(hangAfterMs_);
}

void StationWorker::ReadStandardOutput() {
    // Only whole lines are taken; a partial one stays in QProcess's buffer until its newline
    // arrives.
    while (process_ && process_->canReadLine()) {
        const QByteArray line = process_->readLine();
        const std::optional<WorkerEvent> event = ParseWorkerEvent(line);
        if (!event) {
            // Not the stream: kept in the log, and no sign of life.
            unitLog_ << tr("[不明な出力] %1").arg(QString::fromUtf8(line.trimmed()));
            continue;
        }
        KeepAlive();
        Handle(*event);
    }
}

// Bytes are decoded only once their line is complete, so a UTF-8 character split between two reads
// stays intact. From "ab\ncd", "ab" is logged and "cd" waits in errorText_.
void StationWorker::ReadStandardError() {
    errorText_ += process_->readAllStandardError();
    for (qsizetype end = errorText_.indexOf('\n'); end >= 0; end = errorText_.indexOf('\n')) {
        unitLog_ << QString::fromUtf8(errorText_.left(end));
        errorText_.remove(0, end + 1);
    }
}

void StationWorker::Handle(const WorkerEvent& event) {
    const QString& name = event.name;
    if (name == QLatin1String("waiting")) {
        emit Activity(event.text());
    } else if (name == QLatin1String("unit")) {
        unitUnderWay_ = true;
        recordSeen_ = false;
        outcome_ = UnitOutcome();
        lastMessage_.clear();
        unitStart_ = QDateTime::currentDateTime();
        unitLog_.clear();
        failedStarts_ = 0;
        emit UnitStarted();
        emit Activity(tr("R/Wを検索中..."));
    } else if (name == QLatin1String("log") || name == QLatin1String("line")) {
        unitLog_ << event.text();
    } else if (name == QLatin1String("message")) {
        unitLog_ << event.text();
        lastMessage_ = event.text();
    } else if (name == QLatin1String("step")) {
        lastStep_ = event.text();
        emit Activity(lastStep_);
    } else if (name == QLatin1String("phase")) {
        // A new step's bar starts empty; a step without a count has none.
        emit ProgressEnded();
    } else if (name == QLatin1String("progress")) {
        emit Progress(event.fields.value(QStringLiteral("title")).toString(), event.number("done"),
                      event.number("total"), event.number("left_s", -1));
    } else if (name == QLatin1String("prompt")) {
        // An assumed prompt is not waited on here: the watchdog keeps running and the operator is
        // not asked.
        if (event.fields.value(QStringLiteral("assumed")).toBool())
            return;
        promptPending_ = true;
        watchdog_.stop();
        emit Activity(event.text());
        emit PowerCyclePrompt(true);
    } else if (name == QLatin1String("prompt_done")) {
        promptPending_ = false;
        // The KeepAlive made for this same line did nothing, as promptPending_ was still set, so
        // the watchdog has to be restarted here.
        KeepAlive();
        emit PowerCyclePrompt(false);
        // The step the prompt came in goes on.
        emit Activity(lastStep_);
    } else if (name == QLatin1String("record")) {
        TakeRecord(event.fields.value(QStringLiteral("record")).toObject());
    } else if (name == QLatin1String("verdict")) {
        outcome_.ok =
            event.fields.value(QStringLiteral("verdict")).toString() == QLatin1String("OK");
    } else if (name == QLatin1String("advice")) {
        for (const QJsonValue& line : event.fields.value(QStringLiteral("lines")).toArray())
            outcome_.advice << line.toString();
    } else if (name == QLatin1String("counts")) {
        FinishUnit();
    }
    // "hello", "alive", "end" and events of a later stream need nothing here.
}

void StationWorker::TakeRecord(const QJsonObject& record) {
    recordSeen_ = true;
    outcome_.ok = record.value(QStringLiteral("verdict")).toString() == QLatin1String("OK");
    outcome_.failureClass = record.value(QStringLiteral("failure_class")).toString();
    outcome_.failedStep = record.value(QStringLiteral("failed_step")).toString();
    outcome_.versionBefore = record.value(QStringLiteral("rom_version_before")).toString();
    outcome_.versionAfter = record.value(QStringLiteral("rom_version_after")).toString();
    bool crcRead = false;
    // The CRC is read as hexadecimal text: "1A2F" gives 0x1A2F, or 6703. Missing or unreadable
    // text leaves crcRead false and imageCrc as it was.
    const std::uint16_t crc = static_cast<std::uint16_t>(
        record.value(QStringLiteral("image_crc")).toString().toUInt(&crcRead, 16));
    if (crcRead)
        outcome_.imageCrc = crc;
}

// The worker's counts come after every unit, updated or not.
void StationWorker::FinishUnit() {
    // Counts that arrive with no unit open are ignored, so a unit is not added to the totals
    // twice.
    if (!unitUnderWay_)
        return;
    unitUnderWay_ = false;
    // A failed unit without advice shows the worker's last message in its place.
    if (!outcome_.ok && outcome_.advice.isEmpty() && !lastMessage_.isEmpty())
        outcome_.advice << lastMessage_;
    if (outcome_.ok)
        ++ok_;
    else
        ++ng_;
    emit ProgressEnded();
    emit UnitFinished(outcome_);
    emit CountsChanged(ok_, ng_);
}

void StationWorker::Hung() {
    if (!Running())
        return;
    // Set before the kill, since WorkerFinished would otherwise see an ordinary crash; with the
    // flag it reports the silence, 30000 ms as 30 seconds.
    hung_ = true;
    // A worker that no longer runs its event loop cannot end in order.
    process_->kill();
}

void StationWorker::WorkerFinished(int exitCode, QProcess::ExitStatus status) {
    watchdog_.stop();
    if (promptPending_) {
        promptPending_ = false;
        emit PowerCyclePrompt(false);
    }
    QString reason;
    if (hung_) {
        reason = tr("ワーカーが %1 秒応答しませんでした").arg(hangAfterMs_ / 1000);
    } else if (status == QProcess::CrashExit) {
        reason = process_ && process_->error() == QProcess::FailedToStart
                     ? tr("ワーカーを起動できません: %1").arg(launch_.program)
                     : tr("ワーカーが異常終了しました");
    } else if (!stopping_ || unitUnderWay_) {
        reason = tr("ワーカーが終了しました（終了コード %1）").arg(exitCode);
    }
    // Done before the stopping_ check, so a unit cut short after Stop still counts as NG.
    if (unitUnderWay_)
        StandIn(reason);
    if (process_) {
        process_->disconnect(this);
        // This may run inside one of the process's own signals, where deleting it directly would
        // be unsafe; deleteLater waits for the event loop. process_ is null from here on.
        process_.release()->deleteLater();
    }
    if (stopping_) {
        emit Activity(tr("停止"));
        emit Ended(QString());
        return;
    }
    if (!unitSeen_)
        ++failedStarts_;
    if (failedStarts_ >= kMostFailedStarts) {
        const QString why = lastMessage_.isEmpty() ? reason : lastMessage_;
        emit Activity(why);
        emit Ended(why);
        return;
    }
    emit Activity(reason);
    QTimer::singleShot(restartDelayMs_, this, [this] {
        // Checked when the delay ends, because Stop or a new Start may have come in the meantime.
        if (!stopping_ && !Running())
            Launch();
    });
}

// The unit under way ends NG with the reason, and its record is written here
// when the worker had not written it.
void StationWorker::StandIn(const QString& reason) {
    outcome_.ok = false;
    outcome_.reason = reason;
    // A failed step already given by the worker's record is more exact and is kept.
    if (outcome_.failedStep.isEmpty())
        outcome_.failedStep = QString::fromLatin1(FailedStep::Unexpected);
    unitLog_ << reason;
    if (!recordSeen_ && !recordFile_.isEmpty()) {
        UnitRecord record = recordTemplate_;
        record.start = unitStart_;
        // Dividing by 1000.0 keeps the fraction: 12500 ms becomes 12.5 s.
        record.durationSeconds = unitStart_.msecsTo(QDateTime::currentDateTime()) / 1000.0;
        record.ok = false;
        record.failedStep = outcome_.failedStep;
        QString error;
        if (!AppendUnitRecord(recordFile_, record, error))
            unitLog_ << tr("記録を書き込めません: %1").arg(error);
    }
    unitUnderWay_ = true;
    FinishUnit();
}

}  // namespace nv7
