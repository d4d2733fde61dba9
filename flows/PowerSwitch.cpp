#include "flows/PowerSwitch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <algorithm>

#include "platform/Signals.h"

namespace nv7 {

namespace {

// Between two runs of the message pump while a program runs: short enough
// for a window to repaint, long enough to cost nothing.
constexpr int kPumpSliceMs = 50;
// A killed program is gone at once; this only bounds a wait that cannot hang.
constexpr int kKilledWaitMs = 2000;

}  // namespace

ProgramOutcome ProcessRunner::Run(const QString& program, const QStringList& arguments,
                                  const QProcessEnvironment& environment, int timeoutMs) {
    ProgramOutcome outcome;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    // A relay script's own children (a sleep, say) go with it at the limit,
    // and with us at our end: left running they would hold our standard
    // error open long after the update.
    LeadOwnProcessGroup(process);
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    process.start();
    if (!process.waitForStarted(std::max(timeoutMs, 1))) {
        outcome.end = ProgramOutcome::End::NotStarted;
        outcome.error = process.errorString();
        if (process.state() != QProcess::NotRunning) {
            EndProcessGroup(process);
            process.waitForFinished(kKilledWaitMs);
            outcome.end = ProgramOutcome::End::TimedOut;
        }
        return outcome;
    }
    EndProcessGroupAtExit(process);
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            EndProcessGroup(process);
            process.waitForFinished(kKilledWaitMs);
            outcome.end = ProgramOutcome::End::TimedOut;
            return outcome;
        }
        // Blocks on the child, not on a loop: no core spins meanwhile.
        process.waitForFinished(static_cast<int>(std::min<qint64>(left, kPumpSliceMs)));
        pump_.processMessages();
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        outcome.end = ProgramOutcome::End::Crashed;
    } else {
        outcome.end = ProgramOutcome::End::Exited;
        outcome.exitCode = process.exitCode();
    }
    return outcome;
}

bool CommandPowerSwitch::PowerCycle(const QString& portName, const QString& portPath,
                                    QString* reason) {
    // The prompt is not shown, but the log still tells what happened here.
    log_.WriteLog(QStringLiteral("R/Wの電源を入れ直してください。"), true);
    QStringList arguments = QProcess::splitCommand(settings_.command);
    if (arguments.isEmpty()) {
        *reason = QCoreApplication::translate("CommandPowerSwitch",
                                              "NG: 電源再投入コマンドが設定されていません");
        return false;
    }
    const QString program = arguments.takeFirst();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NV7_PORT"), portName);
    environment.insert(QStringLiteral("NV7_PORT_PATH"), portPath);
    const int seconds = std::max(settings_.timeoutSeconds, 1);
    const ProgramOutcome outcome = runner_.Run(program, arguments, environment, seconds * 1000);
    switch (outcome.end) {
        case ProgramOutcome::End::Exited:
            if (outcome.exitCode == 0)
                return true;
            *reason = QCoreApplication::translate(
                          "CommandPowerSwitch",
                          "NG: 電源再投入コマンドが失敗しました（終了コード %1）: %2")
                          .arg(outcome.exitCode)
                          .arg(program);
            return false;
        case ProgramOutcome::End::Crashed:
            *reason = QCoreApplication::translate("CommandPowerSwitch",
                                                  "NG: 電源再投入コマンドが異常終了しました: %1")
                          .arg(program);
            return false;
        case ProgramOutcome::End::TimedOut:
            *reason = QCoreApplication::translate(
                          "CommandPowerSwitch",
                          "NG: 電源再投入コマンドが%1秒以内に終わらないため、停止しました: %2")
                          .arg(seconds)
                          .arg(program);
            return false;
        case ProgramOutcome::End::NotStarted:
            break;
    }
    *reason = QCoreApplication::translate("CommandPowerSwitch",
                                          "NG: 電源再投入コマンドを起動できません（%1）: %2")
                  .arg(outcome.error, program);
    return false;
}

}  // namespace nv7
