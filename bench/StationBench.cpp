// nv7bench station: the repeat mode of nv7update-cli on N paced simulators at
// once, K units each, the units swapped by the simulators' SIGHUP, and what
// a round of N costs against a round of one.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/Benches.h"
#include "bench/ProcessFigures.h"
#include "bench/StationWindowBench.h"

namespace nv7bench {

namespace {

const char kUsage[] =
    "usage: nv7bench station [--ports N] [--units K] [--boot-speed BPS] [--access FILE]\n"
    "       nv7bench station --window [--offscreen] [--ports N] [--units K] [--access FILE]\n"
    "Runs nv7update-cli update --repeat on N ports at once, each against an\n"
    "nv7sim --pace of its own, for K units each, with a power-cycle command that\n"
    "signals its simulator (SIGUSR1): after each result the simulator\n"
    "takes the R/W off the line (SIGHUP) and, once the tool waits for the next,\n"
    "puts a new unit on; after the K-th result the tool gets SIGINT. One port\n"
    "runs alone first (with --ports 1 only that). Prints the time per unit, the\n"
    "units per hour, the ratio of a round of N to a round of one, and the CPU\n"
    "use of the tools (not of the simulators) in % of one core.\n"
    "  --ports N         ports at once (default 8)\n"
    "  --units K         units per port (default 3)\n"
    "  --boot-speed BPS  boot-mode bit rate (default 115200)\n"
    "With --window the station window (nv7update --station --start) supervises\n"
    "the ports instead, each port's relay /bin/kill -USR1 of its simulator: at\n"
    "each new line of its record file the unit goes off, 5 s later a new one\n"
    "on; after the K-th of every port the window gets SIGTERM. It runs on the\n"
    "display in DISPLAY, else on an Xvfb of its own, else offscreen; the workers\n"
    "use the window's bit rate. Also prints the window's CPU use and the peak\n"
    "memory (VmHWM) of the window and of its workers.\n"
    "  --window          the station window as the supervisor (at most 8 ports)\n"
    "  --offscreen       the window on Qt's offscreen platform, even with a display";

// The defaults describe a full run without arguments. The access file is found through the source
// folder fixed at build time, so the default does not depend on the current folder.
struct StationOptions {
    int ports = 8;
    int units = 3;
    QString bootSpeed = QStringLiteral("115200");
    QString access = QStringLiteral(NV7_SOURCE_DIR "/config/access.ini.example");
    bool window = false;
    bool offscreen = false;
};

struct StationFigures {
    double wallSeconds = 0;
    double toolCpuSeconds = 0;
    int ok = 0;
    int ng = 0;
    bool clean = true;  // every tool ended by its SIGINT with the exit status of its counts
};

// One port of the station: its simulator, its tool, and the operator's part.
struct Port {
    // Declared before the processes and therefore destroyed after them: the folder with the link
    // and the relay script outlasts the simulator and the tool that use it.
    QTemporaryDir dir;
    QProcess sim;
    QProcess tool;
    QString link;
    QString relay;
    // Output of the tool that does not yet make a whole line.
    QByteArray pending;
    // True from the SIGHUP that takes a unit off until the one that puts the next on. The
    // simulator gets the same signal for both, so this flag keeps the two apart.
    bool offLine = false;
    int results = 0;
    // Read just before the tool gets its SIGINT; stays 0 for a port that never reaches its last
    // result.
    double cpuSeconds = 0;
};

// Brings up a simulator and a relay script per port, then starts the tools together and lets the
// event loop play the operator from their output. It returns when the last tool has ended or the
// time bound is reached. A setup failure returns early with clean false, which allUnitsOk turns
// into a failed bench.
StationFigures runStation(const StationOptions& options, int portCount) {
    StationFigures figures;
    // Serves as the tools' XDG_CONFIG_HOME, so they read the access file given here instead of the
    // user's own. It must last until the tools have ended.
    QTemporaryDir config;
    QDir().mkpath(config.filePath(QStringLiteral("nv7update")));
    QFile::copy(options.access, config.filePath(QStringLiteral("nv7update/access.ini")));
    std::vector<std::unique_ptr<Port>> ports;
    QStringList portList;
    for (int i = 0; i < portCount; ++i) {
        auto port = std::make_unique<Port>();
        port->link = port->dir.filePath(QStringLiteral("rw"));
        port->sim.start(programDirectory() + QStringLiteral("/nv7sim"),
                        {QStringLiteral("--link"), port->link, QStringLiteral("--pace"),
                         QStringLiteral("--access"), options.access});
        // The first output of the simulator is taken as the sign that it is up. The tool is
        // started only later, so it does not meet a port that is still missing.
        if (!port->sim.waitForReadyRead(5000)) {
            printError(QStringLiteral("nv7bench: nv7sim did not come up"));
            figures.clean = false;
            return figures;
        }
        // The station's relay: a program that power-cycles this port's R/W.
        port->relay = port->dir.filePath(QStringLiteral("relay"));
        // The script needs the simulator's process id, so it can only be written once the
        // simulator runs. Its exec replaces the shell with kill, and the execute permission lets
        // the tool run it as a command.
        QFile relay(port->relay);
        if (!relay.open(QIODevice::WriteOnly) ||
            relay.write(QStringLiteral("#!/bin/sh\nexec kill -USR1 %1\n")
                            .arg(port->sim.processId())
                            .toUtf8()) < 0 ||
            !relay.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner)) {
            printError(QStringLiteral("nv7bench: cannot write %1").arg(port->relay));
            figures.clean = false;
            return figures;
        }
        // Closing flushes the script to disk, and Linux refuses to execute a file that is still
        // open for writing.
        relay.close();
        // Maps port names to links, for example COM1=/tmp/a/rw;COM2=/tmp/b/rw after the join
        // below.
        portList << QStringLiteral("COM%1=%2").arg(i + 1).arg(port->link);
        ports.push_back(std::move(port));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NV7UPDATE_PORTS"), portList.join(QLatin1Char(';')));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());

    QEventLoop loop;
    // Counts the tools still to finish; the handler that brings it to 0 ends the loop.
    int running = portCount;
    // Anchored at both ends, so it matches a line that is nothing but the tally, such as OK 2 / NG
    // 1. The closing summary has text in front and is handled by its own branch.
    const QRegularExpression counts(QStringLiteral("^OK (\\d+) / NG (\\d+)$"));
    // The simulators are already up here, so their startup is not part of the measured time.
    const SteadyClock::time_point start = SteadyClock::now();
    for (int i = 0; i < portCount; ++i) {
        Port& port = *ports[static_cast<std::size_t>(i)];
        port.tool.setProcessEnvironment(environment);
        // Connected before the tool starts, so no output is missed. The port is looked up by
        // index, with i captured by value because the loop variable changes; the vector no longer
        // grows at this point.
        QObject::connect(&port.tool, &QProcess::readyReadStandardOutput, [&, i] {
            Port& p = *ports[static_cast<std::size_t>(i)];
            // A read can end in the middle of a line, so only text up to a newline is used and the
            // rest waits for the next read.
            p.pending += p.tool.readAllStandardOutput();
            qsizetype end;
            while ((end = p.pending.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(p.pending.left(end));
                p.pending.remove(0, end + 1);
                if (counts.match(line).hasMatch()) {
                    // With three units, results 1 and 2 each take the unit off the line, and
                    // result 3 stops the tool instead. Its CPU time has to be read before the
                    // SIGINT, because the /proc entry disappears with the process.
                    if (++p.results >= options.units) {
                        p.cpuSeconds = cpuSecondsOf(p.tool.processId());
                        ::kill(static_cast<pid_t>(p.tool.processId()), SIGINT);
                    } else {
                        ::kill(static_cast<pid_t>(p.sim.processId()), SIGHUP);
                        p.offLine = true;
                    }
                } else if (p.offLine && line == QStringLiteral("次のR/Wを接続してください")) {
                    ::kill(static_cast<pid_t>(p.sim.processId()), SIGHUP);
                    // Cleared at once so that a repeated prompt sends no further SIGHUP, which
                    // would take the new unit off again. For the same reason a prompt before the
                    // first result is ignored.
                    p.offLine = false;
                } else if (line.startsWith(QStringLiteral("units: "))) {
                    // Drops the part before the first comma: from units: 3, OK 2 / NG 1 it keeps
                    // OK 2 / NG 1, which adds 2 and 1 to the totals. The totals come from this
                    // closing line alone, so a tool that ends without it contributes nothing.
                    const auto match =
                        counts.match(line.section(QStringLiteral(", "), 1).trimmed());
                    if (match.hasMatch()) {
                        figures.ok += match.captured(1).toInt();
                        figures.ng += match.captured(2).toInt();
                    }
                }
            }
        });
        QObject::connect(&port.tool, &QProcess::finished, [&] {
            if (--running == 0)
                loop.quit();
        });
        port.tool.start(
            programDirectory() + QStringLiteral("/nv7update-cli"),
            {QStringLiteral("update"), QStringLiteral("--port"), QStringLiteral("COM%1").arg(i + 1),
             QStringLiteral("--repeat"), QStringLiteral("--power-cycle-command"), port.relay,
             QStringLiteral("--boot-speed"), options.bootSpeed});
        // Gives the tool end-of-file on its standard input, so it cannot sit waiting for a key.
        port.tool.closeWriteChannel();
    }
    // A bound for a station that hangs: five minutes a unit.
    QTimer::singleShot(options.units * 300'000, &loop, &QEventLoop::quit);
    // The handlers above run in here. The bound is for the whole station, not for a port: three
    // units give 15 minutes, however many ports work side by side.
    loop.exec();
    figures.wallSeconds = secondsBetween(start, SteadyClock::now());
    // A tool still running here has outlasted the bound; it is killed and the run counts as not
    // clean, as does one that crashed. The simulators are stopped after their tools, so no tool
    // loses its unit while it is still working.
    for (auto& port : ports) {
        if (port->tool.state() != QProcess::NotRunning) {
            port->tool.kill();
            port->tool.waitForFinished();
            figures.clean = false;
        } else if (port->tool.exitStatus() != QProcess::NormalExit) {
            figures.clean = false;
        }
        figures.toolCpuSeconds += port->cpuSeconds;
        port->sim.terminate();
        port->sim.waitForFinished(5000);
    }
    return figures;
}

// "NAME: N units (OK n / NG m) in W s: R s a round, U s a unit, H units per hour".
QString roundText(const QString& name, double wallSeconds, int ok, int ng, int ports, int units) {
    // A round is one unit on every port at the same time, so its time is the wall time divided by
    // units alone. With 8 ports, 3 units and 600 s this gives 24 units, 200.0 s a round, 25.0 s a
    // unit and 144 units per hour.
    return QStringLiteral(
               "%1: %2 units (OK %3 / NG %4) in %5 s: %6 s a round, %7 s a unit, "
               "%8 units per hour")
        .arg(name)
        .arg(ports * units)
        .arg(ok)
        .arg(ng)
        .arg(fixed(wallSeconds, 1), fixed(wallSeconds / units, 1),
             fixed(wallSeconds / (ports * units), 1),
             fixed(ports * units * 3600.0 / wallSeconds, 0));
}

// The CPU time is the sum over the tools while the wall time is shared, so the percentage grows
// with the ports and can pass 100: 6 s of CPU in 600 s are 1.00 %.
void printStation(const QString& name, const StationFigures& figures, int ports, int units) {
    print(roundText(name, figures.wallSeconds, figures.ok, figures.ng, ports, units) +
          QStringLiteral("; the tools %1 s CPU, %2 % of one core")
              .arg(fixed(figures.toolCpuSeconds, 2),
                   fixed(100.0 * figures.toolCpuSeconds / figures.wallSeconds, 2)));
}

// The station window holds eight ports at most.
constexpr int kMostWindowPorts = 8;

// A question mark stands for the bit rate when no worker's command line gave one.
void printWindowStation(const QString& name, const WindowStationFigures& figures, int ports,
                        int units) {
    print(roundText(name, figures.wallSeconds, figures.ok, figures.ng, ports, units) +
          QStringLiteral(", the workers at %1 bit/s")
              .arg(figures.bootSpeed.isEmpty() ? QStringLiteral("?") : figures.bootSpeed));
    print(QStringLiteral("  the window: %1 s CPU, %2 % of one core (goal < 5 %); "
                         "peak memory %3 MB (goal < 120 MB)")
              .arg(fixed(figures.windowCpuSeconds, 2),
                   fixed(100.0 * figures.windowCpuSeconds / figures.wallSeconds, 2),
                   fixed(figures.windowPeakMB, 1)));
    print(QStringLiteral("  its workers: %1 started, peak memory up to %2 MB (goal < 20 MB); "
                         "ended %3 s after the window's SIGTERM")
              .arg(figures.workers)
              .arg(fixed(figures.workerPeakMB, 1), fixed(figures.workersEndSeconds, 1)));
}

// The count is compared as well as the failures, because a port that hangs reports no NG: with 8
// ports and 3 units, 23 OK and 0 NG still fail.
bool allUnitsOk(bool clean, int ok, int ng, int ports, int units) {
    return clean && ng == 0 && ok == ports * units;
}

int runWindowBench(const StationOptions& options) {
    // Shared by both runs and kept until the function returns, so an Xvfb started for it serves
    // the single port and the full station alike.
    const StationDisplay display(options.offscreen);
    print(QStringLiteral("the station window on %1").arg(display.description()));
    const WindowStationFigures one = runWindowStation(display, options.access, 1, options.units);
    printWindowStation(QStringLiteral("window, 1 port"), one, 1, options.units);
    bool good = allUnitsOk(one.clean, one.ok, one.ng, 1, options.units);
    if (options.ports > 1) {
        const WindowStationFigures many =
            runWindowStation(display, options.access, options.ports, options.units);
        printWindowStation(QStringLiteral("window, %1 ports").arg(options.ports), many,
                           options.ports, options.units);
        // Both runs do the same number of units per port, so the ratio of the wall times is the
        // ratio of the rounds: 630 s against 600 s gives 1.050. The goal is printed only and does
        // not change the exit status.
        print(QStringLiteral("a round of %1 ports against a round of one: %2 (goal <= 1.05)")
                  .arg(options.ports)
                  .arg(fixed(many.wallSeconds / one.wallSeconds, 3)));
        good = good && allUnitsOk(many.clean, many.ok, many.ng, options.ports, options.units);
    }
    return good ? 0 : 1;
}

}  // namespace

// Returns 2 for bad arguments, 0 when every unit of every run came out OK and the runs were clean,
// else 1.
int runStationBench(const QStringList& arguments) {
    StationOptions options;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        // Only a failed toInt makes this false, so options without a number pass the check below.
        bool number = true;
        if (argument == QLatin1String("--ports") && hasValue)
            options.ports = arguments[++i].toInt(&number);
        else if (argument == QLatin1String("--units") && hasValue)
            options.units = arguments[++i].toInt(&number);
        else if (argument == QLatin1String("--boot-speed") && hasValue)
            options.bootSpeed = arguments[++i];
        else if (argument == QLatin1String("--access") && hasValue)
            options.access = arguments[++i];
        else if (argument == QLatin1String("--window"))
            options.window = true;
        else if (argument == QLatin1String("--offscreen"))
            options.offscreen = true;
        else {
            printError(QString::fromUtf8(kUsage));
            return 2;
        }
        // Checked after each argument; the values not given yet are defaults that lie within the
        // limits.
        if (!number || options.ports < 1 || options.ports > 32 || options.units < 1) {
            printError(QString::fromUtf8(kUsage));
            return 2;
        }
    }
    // Has to wait until the arguments are read, since --window may follow --ports. The default of
    // 8 ports just fits.
    if (options.window && options.ports > kMostWindowPorts) {
        printError(QString::fromUtf8(kUsage));
        return 2;
    }
    // The window run takes no bit rate from here, so --boot-speed has no effect on it; --offscreen
    // in turn matters only to this branch.
    if (options.window)
        return runWindowBench(options);
    // The single port is the yardstick for the full station and also counts for the exit status.
    const StationFigures one = runStation(options, 1);
    printStation(QStringLiteral("1 port"), one, 1, options.units);
    bool good = allUnitsOk(one.clean, one.ok, one.ng, 1, options.units);
    if (options.ports > 1) {
        const StationFigures many = runStation(options, options.ports);
        printStation(QStringLiteral("%1 ports").arg(options.ports), many, options.ports,
                     options.units);
        print(QStringLiteral("a round of %1 ports against a round of one: %2")
                  .arg(options.ports)
                  .arg(fixed(many.wallSeconds / one.wallSeconds, 3)));
        good = good && allUnitsOk(many.clean, many.ok, many.ng, options.ports, options.units);
    }
    return good ? 0 : 1;
}

}  // namespace nv7bench
