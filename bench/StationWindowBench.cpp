// nv7bench station --window: the station window as the supervisor of the
// repeat mode, each port's worker the real nv7update-cli against a paced
// simulator; the operator's part is played from the record file.
#include "bench/StationWindowBench.h"

#include <signal.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/ProcessFigures.h"
#include "flows/StationSettings.h"
#include "platform/Signals.h"

namespace nv7bench {

namespace {

constexpr int kPollMs = 250;
// After its record a worker waits a second, then probes the unit once a
// second, each probe waiting up to a second for the answer; it takes the unit
// for gone at the second silent probe, about 4 s after the record. A new
// unit that comes sooner answers that probe and passes for the old one.
constexpr int kSwapOnAfterMs = 5000;
constexpr int kSampleEveryPolls = 4;  // the workers' memory once a second
// How long the workers may take to end, counted from when the window has gone.
constexpr int kWorkersEndMs = 15000;

// The simulator is held by pointer because the vector is made at full size first and filled
// afterwards. The records count stops at the number of units asked for.
struct WindowPort {
    std::unique_ptr<SimProcess> sim;
    QString name;
    int records = 0;
};

// A process that is not running has the id 0, and kill with 0 would signal the bench's own process
// group, with -1 nearly every process of the user. Such ids are dropped.
void signalProcess(qint64 pid, int signal) {
    if (pid > 0)
        ::kill(static_cast<pid_t>(pid), signal);
}

// The bit rate a worker was started with, from its command line.
QString bootSpeedOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The kernel separates the arguments with NUL bytes, so the value is the element after
    // --boot-speed. A process that has gone, or one without the option, gives an empty string, and
    // the caller tries again with a later sample.
    const QList<QByteArray> arguments = file.readAll().split('\0');
    const qsizetype at = arguments.indexOf(QByteArray("--boot-speed"));
    return at >= 0 && at + 1 < arguments.size() ? QString::fromUtf8(arguments[at + 1]) : QString();
}

// From the kernel's units of 1024 bytes to decimal megabytes, in which the goals are given: 20000
// KiB are 20.48 MB.
double megabytes(qint64 kib) {
    return static_cast<double>(kib) * 1024 / 1e6;
}

void printTail(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    printError(QStringLiteral("nv7bench: the window's output ends:"));
    // At most the last 20 pieces; the maximum keeps the start at 0 for a shorter log. A final
    // newline leaves an empty last piece that counts as one of them.
    for (const QString& line : lines.mid(std::max<qsizetype>(0, lines.size() - 20)))
        printError(QStringLiteral("  | ") + line);
}

}  // namespace

// Tries offscreen on request, then the display in DISPLAY, then an Xvfb of its own, and falls back
// to offscreen. An empty display_ is what tells addTo to go offscreen, so it is set only where a
// display was found.
StationDisplay::StationDisplay(bool offscreen) {
    if (offscreen) {
        description_ = QStringLiteral("offscreen (--offscreen)");
        return;
    }
    const QString existing = qEnvironmentVariable("DISPLAY");
    if (!existing.isEmpty()) {
        display_ = existing;
        description_ = QStringLiteral("X display %1").arg(existing);
        return;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (!program.isEmpty()) {
        // -displayfd: Xvfb takes the first free display and tells which.
        xvfb_.setStandardErrorFile(QProcess::nullDevice());
        nv7::EndWithThisProcess(xvfb_);
        xvfb_.start(program,
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1280x1024x24")});
        bool number = false;
        if (xvfb_.waitForReadyRead(10000)) {
            const int display = xvfb_.readLine().trimmed().toInt(&number);
            if (number) {
                display_ = QStringLiteral(":%1").arg(display);
                description_ = QStringLiteral("Xvfb %1, started by the bench").arg(display_);
                return;
            }
        }
        // No usable number came, so the server is ended and display_ stays empty.
        xvfb_.kill();
        xvfb_.waitForFinished(5000);
    }
    description_ = QStringLiteral("offscreen (no DISPLAY, no Xvfb)");
}

// Asks with SIGTERM first, which lets Xvfb remove its lock file and socket, and kills it only
// after 5 s. A display that was there before is left alone, because xvfb_ was never started then.
StationDisplay::~StationDisplay() {
    if (xvfb_.state() == QProcess::NotRunning)
        return;
    xvfb_.terminate();
    if (!xvfb_.waitForFinished(5000))
        xvfb_.kill();
}

void StationDisplay::addTo(QProcessEnvironment& environment) const {
    if (display_.isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return;
    }
    // Set explicitly even with a display, so a QT_QPA_PLATFORM inherited from the caller cannot
    // move the window elsewhere.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display_);
}

// Starts the simulators, writes the settings that tie them to the ports, then starts the window
// and follows its record file from a timer. Once the ports have their records it measures, ends
// the window and waits for the workers. Early returns leave clean false, so the caller reports a
// failure.
WindowStationFigures runWindowStation(const StationDisplay& display, const QString& access,
                                      int portCount, int units) {
    WindowStationFigures figures;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        printError(QStringLiteral("nv7bench: no temporary folder: ") + dir.errorString());
        figures.clean = false;
        return figures;
    }
    // Settings, data, records and log lie in the temporary folder, and the environment below
    // points the window there, so the user's own station is neither read nor changed.
    const QString configHome = dir.filePath(QStringLiteral("config"));
    const QString records = dir.filePath(QStringLiteral("records.csv"));
    const QString log = dir.filePath(QStringLiteral("window.log"));
    QDir().mkpath(configHome + QStringLiteral("/nv7update"));
    QDir().mkpath(dir.filePath(QStringLiteral("data")));
    QFile::copy(access, configHome + QStringLiteral("/nv7update/access.ini"));

    std::vector<WindowPort> ports(static_cast<std::size_t>(portCount));
    QStringList names;
    QStringList portList;
    for (int i = 0; i < portCount; ++i) {
        WindowPort& port = ports[static_cast<std::size_t>(i)];
        QString problem;
        port.sim =
            std::make_unique<SimProcess>(programDirectory() + QStringLiteral("/nv7sim"),
                                         QStringList{QStringLiteral("--access"), access}, problem);
        if (!problem.isEmpty()) {
            printError(QStringLiteral("nv7bench: ") + problem);
            figures.clean = false;
            return figures;
        }
        port.name = QStringLiteral("COM%1").arg(i + 1);
        names << port.name;
        portList << port.name + QLatin1Char('=') + port.sim->link();
    }
    // The user's settings as the window reads them: its ports, each port's
    // relay signalling its simulator, and the station's record file.
    {
        // The simulators must be running by now, since each relay command contains a process id.
        // The block closes the settings before the window is started.
        QSettings settings(configHome + QStringLiteral("/nv7update/nv7update.ini"),
                           QSettings::IniFormat);
        nv7::StationSettings station;
        station.recordFile = records;
        station.unitGoneSeconds = 1;
        nv7::SaveStationSettings(settings, station);
        settings.setValue(QStringLiteral("StationWindow/Ports"), names);
        for (const WindowPort& port : ports) {
            settings.setValue(QStringLiteral("StationWindow/PowerCycleCommands/") + port.name,
                              QStringLiteral("/bin/kill -USR1 %1").arg(port.sim->processId()));
        }
        // Writes the file out now, because the window is another process and reads it from disk.
        settings.sync();
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NV7UPDATE_PORTS"), portList.join(QLatin1Char(';')));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    display.addTo(environment);

    QProcess window;
    window.setProcessEnvironment(environment);
    window.setStandardInputFile(QProcess::nullDevice());
    window.setProcessChannelMode(QProcess::MergedChannels);
    // A file needs no reader while the window runs, and printTail can show its end after a
    // failure.
    window.setStandardOutputFile(log);
    nv7::EndWithThisProcess(window);

    qint64 windowPid = 0;
    // A worker that is started again has a new id and counts as another worker.
    QMap<qint64, qint64> workerPeaks;  // KiB by pid
    // Uses windowPid as it is at the time of the call. The kernel's figure is already a peak, so
    // sampling once a second can only miss growth after a worker's last sample.
    auto sampleWorkers = [&] {
        for (const qint64 pid : childrenOf(windowPid)) {
            const std::optional<qint64> peak = peakResidentKiBOf(pid);
            if (!peak)
                continue;
            workerPeaks[pid] = std::max(workerPeaks.value(pid), *peak);
            if (figures.bootSpeed.isEmpty())
                figures.bootSpeed = bootSpeedOf(pid);
        }
    };

    QEventLoop loop;
    int portsDone = 0;
    int polls = 0;
    // Each poll opens the file afresh and reads on from this offset, so a record is not counted
    // twice. Until the window creates the file, opening fails and the poll finds nothing new.
    qint64 recordsRead = 0;
    QByteArray pending;
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (++polls % kSampleEveryPolls == 0)
            sampleWorkers();
        QFile file(records);
        if (file.open(QIODevice::ReadOnly) && file.seek(recordsRead)) {
            const QByteArray more = file.readAll();
            recordsRead += more.size();
            pending += more;
        }
        for (const RecordedUnit& unit : takeRecordedUnits(pending)) {
            const qsizetype index = names.indexOf(unit.port);
            if (index < 0)
                continue;
            WindowPort& port = ports[static_cast<std::size_t>(index)];
            // Further records of a finished port are ignored; otherwise it could count twice in
            // portsDone and end the run before the others are through.
            if (port.records >= units)
                continue;
            ++port.records;
            ++(unit.ok ? figures.ok : figures.ng);
            // The operator takes the unit off, and a new one goes on once
            // the worker has seen it gone.
            const qint64 sim = port.sim->processId();
            // With three units, records 1 and 2 take the unit off and a new one goes on 5 s later;
            // record 3 only takes it off, so the port is left empty. The delayed signal carries
            // the process id by value and is dropped if the loop has been destroyed.
            signalProcess(sim, SIGHUP);
            if (port.records < units)
                QTimer::singleShot(kSwapOnAfterMs, &loop, [sim] { signalProcess(sim, SIGHUP); });
            else if (++portsDone == portCount)
                loop.quit();
        }
        // A window that ended by itself would write no more records, so waiting for the bound
        // would be pointless.
        if (window.state() == QProcess::NotRunning)
            loop.quit();
    });
    // A bound for a station that hangs: five minutes a unit.
    QTimer::singleShot(units * 300'000, &loop, &QEventLoop::quit);

    const SteadyClock::time_point start = SteadyClock::now();
    window.start(programDirectory() + QStringLiteral("/nv7update"),
                 {QStringLiteral("--station"), QStringLiteral("--start")});
    if (!window.waitForStarted(5000)) {
        printError(QStringLiteral("nv7bench: nv7update: ") + window.errorString());
        figures.clean = false;
        return figures;
    }
    // Has to be set before the poll starts: with 0 as parent, childrenOf would find the system's
    // first processes instead of the workers.
    windowPid = window.processId();
    poll.start();
    loop.exec();
    poll.stop();
    // The last record is noticed by polling, so this time can contain up to about 250 ms of
    // waiting.
    figures.wallSeconds = secondsBetween(start, SteadyClock::now());
    // Measured before the window is asked to end.
    figures.windowCpuSeconds = cpuSecondsOf(windowPid);
    figures.windowPeakMB = megabytes(peakResidentKiBOf(windowPid).value_or(0));
    // A last sample for workers that grew or started since the previous one.
    sampleWorkers();
    for (const qint64 peak : workerPeaks)
        figures.workerPeakMB = std::max(figures.workerPeakMB, megabytes(peak));
    figures.workers = static_cast<int>(workerPeaks.size());
    // Either the time bound ended the loop or the window went away too early.
    if (portsDone != portCount || window.state() == QProcess::NotRunning)
        figures.clean = false;

    // SIGTERM ends the window at once; its workers get SIGTERM when it has
    // gone (PR_SET_PDEATHSIG) and end between units, which all of them are.
    const QList<qint64> workers = childrenOf(windowPid);
    // The workers are listed above while the window still lives, because orphans get another
    // parent and could no longer be found through it.
    const SteadyClock::time_point stopped = SteadyClock::now();
    signalProcess(windowPid, SIGTERM);
    if (!window.waitForFinished(10000)) {
        window.kill();
        window.waitForFinished(5000);
        figures.clean = false;
    }
    // The deadline starts after the window has ended, while the reported time runs from the
    // SIGTERM and so includes the window's own shutdown.
    const SteadyClock::time_point deadline =
        SteadyClock::now() + std::chrono::milliseconds(kWorkersEndMs);
    QList<qint64> left = workers;
    while (!left.isEmpty() && SteadyClock::now() < deadline) {
        // The workers are not children of the bench, so it cannot wait on them and looks for their
        // ids every 100 ms instead.
        left.erase(std::remove_if(left.begin(), left.end(),
                                  [](qint64 pid) { return !processExists(pid); }),
                   left.end());
        if (!left.isEmpty())
            QThread::msleep(100);
    }
    figures.workersEndSeconds = secondsBetween(stopped, SteadyClock::now());
    // What is still there after 15 s is killed, so it cannot disturb a following run.
    for (const qint64 pid : left) {
        printError(QStringLiteral("nv7bench: worker %1 outlived the window").arg(pid));
        signalProcess(pid, SIGKILL);
        figures.clean = false;
    }
    // Failed units alone do not print the log; only a run that went wrong does. It has to happen
    // here, since the folder with the log is removed on return.
    if (!figures.clean)
        printTail(log);
    return figures;
}

}  // namespace nv7bench
