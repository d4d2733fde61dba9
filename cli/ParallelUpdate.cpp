/*
 * Runs one child process of this same program per port and merges what they print into one
 * console. runParallelUpdates starts the children and then waits in a local event loop, where
 * their output goes through relay line by line and their ends are noted in the PortRun records.
 * The last end, an interrupt or the time limit leaves the loop; in the latter two cases
 * terminateAll ends what still runs. The summary and the exit status are read from the records
 * only after that.
 */
#include "cli/ParallelUpdate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <memory>
#include <vector>

#include "cli/ConsoleServices.h"
#include "cli/ExitCodes.h"
#include "cli/RunLog.h"
#include "platform/Signals.h"

namespace nv7cli {

namespace {

// A full update over a slow line takes minutes; no run is let go on for ever.
constexpr int kRunLimitMs = 60 * 60 * 1000;
// How long a run may take to end after SIGTERM before it is killed: one
// broken off in the boot mode first restores the link, whose fixed pauses
// alone take 12 s.
constexpr int kTerminateGraceMs = 30000;

// exitCode starts as failed, so a run that never starts or never reports its end counts as NG. The
// signal handlers keep references to these records, so a record must stay where it is once its
// process is connected.
struct PortRun {
    QString portName;
    std::unique_ptr<QProcess> process;
    QElapsedTimer clock;
    QByteArray pendingOut;
    QByteArray pendingErr;
    double seconds = 0;
    int exitCode = kExitFailed;
    bool finished = false;
};

// Each channel has its own buffer, so half a line on standard error cannot run into one on
// standard output. Bytes after the last line end wait there for the next call.
void relay(PortRun& run, QProcess::ProcessChannel channel) {
    const bool out = channel == QProcess::StandardOutput;
    QByteArray& pending = out ? run.pendingOut : run.pendingErr;
    pending += out ? run.process->readAllStandardOutput() : run.process->readAllStandardError();
    for (const QString& line : takePrefixedLines(pending, QLatin1Char('[') + run.portName + "] "))
        out ? printLine(line) : printError(line);
}

// A last line without its line end still belongs to the run.
void flushPending(PortRun& run) {
    relay(run, QProcess::StandardOutput);
    relay(run, QProcess::StandardError);
    // The added line end makes takePrefixedLines hand out the rest as a line. An empty buffer gets
    // none, or a bare prefix would be printed.
    if (!run.pendingOut.isEmpty())
        run.pendingOut += '\n';
    if (!run.pendingErr.isEmpty())
        run.pendingErr += '\n';
    for (const QString& line : takePrefixedLines(run.pendingOut, "[" + run.portName + "] "))
        printLine(line);
    for (const QString& line : takePrefixedLines(run.pendingErr, "[" + run.portName + "] "))
        printError(line);
}

// Every child is asked to end before the first wait, so their grace times overlap: three that need
// 12 s each are gone after about 12 s, not 36.
void terminateAll(std::vector<PortRun>& runs) {
    for (PortRun& run : runs) {
        if (!run.finished)
            run.process->terminate();
    }
    for (PortRun& run : runs) {
        // The wait also delivers the child's last output and its finished signal. The flag is
        // tested first because waitForFinished returns false for a process that is not running,
        // too.
        if (!run.finished && !run.process->waitForFinished(kTerminateGraceMs)) {
            run.process->kill();
            run.process->waitForFinished(kTerminateGraceMs);
        }
    }
}

}  // namespace

// With "a\r\nb\nc" pending and the prefix "[COM1] ", the result is "[COM1] a" and "[COM1] b", and
// "c" stays. Decoding whole lines only keeps a UTF-8 character split between two reads intact.
QStringList takePrefixedLines(QByteArray& pending, const QString& prefix) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n', start)) {
        QByteArray line = pending.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines << prefix + QString::fromUtf8(line);
        start = end + 1;
    }
    pending.remove(0, start);
    return lines;
}

// A single --port makes the child take the one-port path and start no children itself. COM3 with
// --yes and run.log gives: update --port COM3 --yes --log run.COM3.log.
QStringList childArguments(const QString& portName, const QStringList& forwarded,
                           const QString& log, const QString& capture) {
    QStringList arguments{QStringLiteral("update"), QStringLiteral("--port"), portName};
    arguments += forwarded;
    if (!log.isEmpty())
        arguments << QStringLiteral("--log") << logPathForPort(log, portName);
    if (!capture.isEmpty())
        arguments << QStringLiteral("--capture") << logPathForPort(capture, portName);
    return arguments;
}

// Lost output still reads OK, since the update itself succeeded; the exit status beside it tells
// the two apart.
QString summaryLine(const QString& portName, int exitCode, double seconds) {
    return QStringLiteral("%1: %2 (exit status %3, %4 s)")
        .arg(portName, exitCode == kExitOk || exitCode == kExitOutputLost ? QStringLiteral("OK")
                                                                          : QStringLiteral("NG"))
        .arg(exitCode)
        .arg(seconds, 0, 'f', 1);
}

int runParallelUpdates(const QStringList& portNames, const QStringList& forwarded,
                       const QString& log, const QString& capture) {
    QEventLoop loop;
    int running = 0;
    bool interrupted = false;
    const nv7::InterruptWatch interrupts([&] {
        printError(QStringLiteral("nv7update-cli: interrupted; ending the updates still running"));
        interrupted = true;
        loop.quit();
    });
    if (!interrupts.active()) {
        printError(QStringLiteral("nv7update-cli: cannot set up the signal pipe"));
        return kExitFailed;
    }
    // Sized once and never grown: the handlers below capture references to the elements, which a
    // reallocation would leave dangling.
    std::vector<PortRun> runs(static_cast<std::size_t>(portNames.size()));
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        printError(QStringLiteral("nv7update-cli: the updates took too long; ending them"));
        // The time limit shares the interrupt's flag, and so its way of ending the children.
        interrupted = true;
        loop.quit();
    });

    for (std::size_t i = 0; i < runs.size(); ++i) {
        PortRun& run = runs[i];
        run.portName = portNames[static_cast<qsizetype>(i)];
        run.process = std::make_unique<QProcess>();
        // A run must not outlive this process, however it ends.
        nv7::EndWithThisProcess(*run.process);
        // The child reads from a pipe held here, not from this program's own standard input, so
        // closing the pipe below gives it an end of input.
        run.process->setInputChannelMode(QProcess::ManagedInputChannel);
        QObject::connect(run.process.get(), &QProcess::readyReadStandardOutput, &loop,
                         [&run] { relay(run, QProcess::StandardOutput); });
        QObject::connect(run.process.get(), &QProcess::readyReadStandardError, &loop,
                         [&run] { relay(run, QProcess::StandardError); });
        QObject::connect(run.process.get(), &QProcess::finished, &loop,
                         [&run, &running, &loop](int exitCode, QProcess::ExitStatus status) {
                             run.seconds = run.clock.elapsed() / 1000.0;
                             // A child that crashed or was killed has no exit status worth
                             // reading, so it counts as failed.
                             run.exitCode = status == QProcess::NormalExit ? exitCode : kExitFailed;
                             run.finished = true;
                             flushPending(run);
                             if (--running == 0)
                                 loop.quit();
                         });
        run.clock.start();
        run.process->start(QCoreApplication::applicationFilePath(),
                           childArguments(run.portName, forwarded, log, capture));
        if (!run.process->waitForStarted()) {
            printError(QStringLiteral("[%1] nv7update-cli: cannot start: %2")
                           .arg(run.portName, run.process->errorString()));
            // Marked finished so that terminateAll passes it by; its exit code stays failed and
            // its seconds 0.
            run.finished = true;
            continue;
        }
        // Nobody answers a prompt of a run among several.
        run.process->closeWriteChannel();
        ++running;
    }
    // With no child started, nothing would end the loop before the time limit.
    if (running > 0) {
        limit.start(kRunLimitMs);
        loop.exec();
    }
    if (interrupted)
        terminateAll(runs);

    // NG on any port outweighs output lost on any.
    int status = kExitOk;
    // Statuses 0, 3, 1 give 1, and so do 1, 3, because lost output replaces only OK. Any other
    // status, such as a child's usage error, also becomes kExitFailed.
    for (const PortRun& run : runs) {
        printLine(summaryLine(run.portName, run.exitCode, run.seconds));
        if (run.exitCode == kExitOutputLost && status == kExitOk)
            status = kExitOutputLost;
        else if (run.exitCode != kExitOk && run.exitCode != kExitOutputLost)
            status = kExitFailed;
    }
    return status;
}

}  // namespace nv7cli
