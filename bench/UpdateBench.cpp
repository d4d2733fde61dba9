// nv7bench update: a whole normal-mode update of the embedded firmware into
// nv7sim --pace, run in this process the way nv7update-cli runs it, set
// against its limit: the sequence's fixed waits, the wire time of every byte
// that crossed the port and the time the simulated device spent before its
// replies (nv7sim's own account). Then the same update by nv7update-cli itself,
// for the CPU time and peak memory that the kernel accounts to it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>

#include "bench/BenchSupport.h"
#include "bench/Benches.h"
#include "bench/CountingPort.h"
#include "cli/ConsoleOperator.h"
#include "cli/ConsoleServices.h"
#include "cli/ConsoleUpdateUi.h"
#include "cli/LinkSession.h"
#include "flows/UpdateSequence.h"
#include "image/EmbeddedImage.h"
#include "link/FlashWrRx1.h"
#include "platform/AccessSettings.h"
#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "platform/PortNames.h"
#include "platform/QtSerialPort.h"

namespace nv7bench {

namespace {

const char kUsage[] =
    "usage: nv7bench update [--runs N] [--boot-speed BPS] [--access FILE] [--log]\n"
    "                       [--no-priority]\n"
    "Updates nv7sim --pace with the embedded firmware in this process, as\n"
    "nv7update-cli update --yes does, and prints the update's wall time, its limit\n"
    "(the sequence's sleeps and expired reply limits, the wire time of every byte at\n"
    "the port's speed of the moment and the simulator's device time) and their ratio;\n"
    "then runs nv7update-cli\n"
    "update --yes against a fresh nv7sim for its CPU time and peak resident memory.\n"
    "  --boot-speed BPS  boot-mode bit rate (default 19200)\n"
    "  --no-priority     run at normal priority; by default this process, nv7sim and\n"
    "                    nv7update-cli run at real-time priority 1 (SCHED_RR) when\n"
    "                    permitted, so other work on the machine does not delay them";

constexpr std::uint8_t kPort = 99;  // found through NV7UPDATE_PORTS, clear of real ports
constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kUserBootRestart = 0x9D;

struct UpdateOptions {
    int runs = 1;
    std::int32_t bootSpeed = 19200;
    QString access = QStringLiteral(NV7_SOURCE_DIR "/config/access.ini.example");
    bool log = false;
    bool priority = true;
};

// The system clock, keeping account of the fixed waits that the sequence and
// the operations sleep.
class SleepCountingClock final : public nv7::Clock {
  public:
    std::uint32_t tickCount() const override { return system_.tickCount(); }
    void sleep(std::uint32_t milliseconds) override {
        sleptMs += milliseconds;
        const SteadyClock::time_point start = SteadyClock::now();
        system_.sleep(milliseconds);
        const SteadyClock::time_point end = SteadyClock::now();
        overranSeconds += secondsBetween(start, end) - milliseconds / 1000.0;
        sleeps.push_back({start, end});
    }
    std::uint64_t sleptMs = 0;
    double overranSeconds = 0;  // how much longer than asked the sleeps took, host time
    std::vector<CountingPort::Span> sleeps;

  private:
    nv7::SystemClock system_;
};

struct UpdateFigures {
    double wallSeconds = 0;
    UpdateLimit limit;
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    double sleepOverrunSeconds = 0;
    double turnaroundSeconds = 0;  // from a reply's last bytes to the next frame, sleeps left out
    double longestTurnaroundSeconds = 0;
    double openSeconds = 0;
    double limitOverrunSeconds = 0;  // reply limits that ran out, past their second
};

double overlapSeconds(const std::vector<CountingPort::Span>& spans, SteadyClock::time_point from,
                      SteadyClock::time_point to) {
    double seconds = 0;
    for (const CountingPort::Span& span : spans) {
        const SteadyClock::time_point a = std::max(from, span.from);
        const SteadyClock::time_point b = std::min(to, span.to);
        if (a < b)
            seconds += secondsBetween(a, b);
    }
    return seconds;
}

// The host's own part of each exchange: from taking the last bytes of a reply
// to handing the next frame to the port, less any sleep or opening of the
// port in between (those are counted on their own).
void addHostShares(const CountingPort& port, const SleepCountingClock& clock,
                   UpdateFigures& figures) {
    const auto& transfers = port.transfers();
    for (std::size_t i = 1; i < transfers.size(); ++i) {
        if (!transfers[i].sent)
            continue;
        const SteadyClock::time_point from = transfers[i - 1].at, to = transfers[i].began;
        const double gap = secondsBetween(from, to) - overlapSeconds(clock.sleeps, from, to) -
                           overlapSeconds(port.openings(), from, to);
        if (!transfers[i - 1].sent) {
            figures.turnaroundSeconds += gap;
            figures.longestTurnaroundSeconds = std::max(figures.longestTurnaroundSeconds, gap);
        } else if (gap >= kRwReplyLimitSeconds) {
            figures.limitOverrunSeconds += gap - kRwReplyLimitSeconds;  // nobody answered
        }
    }
    for (const CountingPort::Span& opening : port.openings())
        figures.openSeconds += secondsBetween(opening.from, opening.to);
}

// R/W frames, and the user boot program's restart byte (its echo is awaited
// as long, and the R/W running its firmware does not echo it), after which
// nothing came back before the next transmission and that waited out the
// reply limit: the next transmission came at least that late. (The R/W's
// restart command is not answered either, but its caller only sleeps, and
// the sleep is counted already.) Each unanswered frame is listed with its
// time in the run and the time to the next transmission.
int unansweredFrames(const CountingPort& port, SteadyClock::time_point start) {
    const auto& transfers = port.transfers();
    int count = 0;
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        const bool restartByte = transfers[i].count == 1 && transfers[i].first == kUserBootRestart;
        if (!transfers[i].sent || (transfers[i].first != kStx && !restartByte))
            continue;
        const bool answered = i + 1 < transfers.size() && !transfers[i + 1].sent;
        if (answered)
            continue;
        const double next = i + 1 < transfers.size()
                                ? secondsBetween(transfers[i].at, transfers[i + 1].began)
                                : 0.0;
        if (next >= kRwReplyLimitSeconds)
            ++count;
        print(QStringLiteral("  unanswered frame of %1 bytes at %2 s; next transmission %3 s "
                             "later%4")
                  .arg(transfers[i].count)
                  .arg(fixed(secondsBetween(start, transfers[i].began), 3), fixed(next, 3),
                       next >= kRwReplyLimitSeconds ? QStringLiteral(": reply limit expired")
                                                    : QString()));
    }
    return count;
}

std::optional<UpdateFigures> runInProcess(const UpdateOptions& options, QStringList& log) {
    QString problem;
    SimProcess sim(programDirectory() + QStringLiteral("/nv7sim"),
                   {QStringLiteral("--access"), options.access}, problem);
    if (!problem.isEmpty()) {
        printError(problem);
        return std::nullopt;
    }
    qputenv("NV7UPDATE_PORTS", QStringLiteral("COM%1=%2").arg(kPort).arg(sim.link()).toUtf8());
    nv7::PortRegistry::instance().refresh();

    const bool echo = options.log;
    nv7cli::ConsoleOperator console(
        [&log, echo](const QByteArray& text) {
            log << QString::fromUtf8(text);
            if (echo)
                std::fputs(text.constData(), stderr);
        },
        false);
    console.DousaParams = nv7::TDousaParams{0, 0, 0, 8};
    nv7::QtMessagePump pump;
    nv7cli::ConsoleMessageBox box;
    auto counting = std::make_unique<CountingPort>(std::make_unique<nv7::QtSerialPort>());
    CountingPort& port = *counting;
    nv7::LinkServices services;
    services.port = std::move(counting);
    services.pump = &pump;
    services.messageBox = &box;
    const QString access = options.access;
    services.accessSettings = [access] { return nv7::loadAccessSettingsFile(access); };
    nv7::TFlashWrRXCont cont(&console, &console, console.FlashWrConfig, std::move(services));
    cont.SetSearchProgress(&console);

    QByteArray image;
    QString error;
    if (!nv7::readEmbeddedImage(image, error)) {
        printError(error);
        return std::nullopt;
    }
    cont.CopyRomImage(image);
    const QString row =
        nv7cli::rowOfPort(nv7cli::presentPortRows(), nv7::PortNameOf(kPort)).value_or(QString());
    cont.ApplyPortSettings();
    cont.EvaluateScan(cont.FindRwOnPort(row, true, true));
    cont.SetSearchProgress(nullptr);
    if (!cont.LinkReady) {
        printError(QStringLiteral("NG: no R/W that may be updated on the simulator's link"));
        return std::nullopt;
    }
    nv7cli::chooseBootBitRate(cont, options.bootSpeed);

    nv7::UpdateSettings settings;
    nv7::UpdateRunState state;
    nv7cli::ConsoleUpdateUi ui(console, pump, true, [] { return std::nullopt; });
    SleepCountingClock clock;
    nv7::ScopedProcessClock scopedClock(clock);
    const std::optional<DeviceSeconds> deviceBefore = sim.deviceTime();
    port.startCounting();
    const SteadyClock::time_point start = SteadyClock::now();
    const bool ok = nv7::UpdateSequence(cont, console, ui, settings, state).RunUpdate();
    const SteadyClock::time_point end = SteadyClock::now();
    port.stopCounting();
    if (!ok) {
        printError(QStringLiteral("NG: the update failed"));
        return std::nullopt;
    }
    const std::optional<DeviceSeconds> deviceAfter = sim.deviceTime();
    if (!deviceBefore || !deviceAfter) {
        printError(QStringLiteral("NG: nv7sim did not report its device time"));
        return std::nullopt;
    }
    UpdateFigures figures;
    figures.wallSeconds = secondsBetween(start, end);
    figures.limit.sleepSeconds = clock.sleptMs / 1000.0;
    figures.sleepOverrunSeconds = clock.overranSeconds;
    addHostShares(port, clock, figures);
    figures.limit.unanswered = unansweredFrames(port, start);
    figures.limit.wireSeconds = port.wireSeconds();
    figures.limit.device = *deviceAfter - *deviceBefore;
    figures.sent = port.sentBytes();
    figures.received = port.receivedBytes();
    return figures;
}

// The same update by the command-line program, as an operator runs it.
ChildCost runCommandLine(const UpdateOptions& options, QString& problem) {
    SimProcess sim(programDirectory() + QStringLiteral("/nv7sim"),
                   {QStringLiteral("--access"), options.access}, problem);
    if (!problem.isEmpty())
        return {};
    // The program reads its codes where an installation keeps them.
    QTemporaryDir config;
    if (!config.isValid() || !QDir(config.path()).mkpath(QStringLiteral("nv7update")) ||
        !QFile::copy(options.access, config.path() + QStringLiteral("/nv7update/access.ini"))) {
        problem = QStringLiteral("no configuration folder for nv7update-cli");
        return {};
    }
    const QStringList environment{
        QStringLiteral("NV7UPDATE_PORTS=COM%1=%2").arg(kPort).arg(sim.link()),
        QStringLiteral("XDG_CONFIG_HOME=") + config.path()};
    return runChild(programDirectory() + QStringLiteral("/nv7update-cli"),
                    {QStringLiteral("update"), QStringLiteral("--port"),
                     QStringLiteral("COM%1").arg(kPort), QStringLiteral("--yes"),
                     QStringLiteral("--boot-speed"), QString::number(options.bootSpeed)},
                    environment);
}

std::optional<UpdateOptions> parseUpdateOptions(const QStringList& arguments) {
    UpdateOptions options;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        bool ok = true;
        if (arg == QLatin1String("--runs") && hasValue)
            options.runs = arguments[++i].toInt(&ok);
        else if (arg == QLatin1String("--boot-speed") && hasValue)
            options.bootSpeed = arguments[++i].toInt(&ok);
        else if (arg == QLatin1String("--access") && hasValue)
            options.access = arguments[++i];
        else if (arg == QLatin1String("--log"))
            options.log = true;
        else if (arg == QLatin1String("--no-priority"))
            options.priority = false;
        else
            return std::nullopt;
        if (!ok || options.runs < 1 || options.bootSpeed <= 0)
            return std::nullopt;
    }
    return options;
}

void reportInProcess(int run, const UpdateOptions& options, const UpdateFigures& f) {
    const UpdateLimit& limit = f.limit;
    print(
        QStringLiteral("run %1 (boot %2 bit/s): update %3 s, limit %4 s, ratio %5 (target <= 1.02)")
            .arg(run)
            .arg(options.bootSpeed)
            .arg(fixed(f.wallSeconds, 3), fixed(limit.seconds(), 3),
                 fixed(limit.ratio(f.wallSeconds), 4)));
    print(QStringLiteral("  limit = sleeps %1 s + %2 expired reply limit(s) %3 s + wire %4 s "
                         "(%5 bytes sent, %6 received)")
              .arg(fixed(limit.sleepSeconds, 3))
              .arg(limit.unanswered)
              .arg(fixed(limit.expiredSeconds(), 3), fixed(limit.wireSeconds, 3))
              .arg(f.sent)
              .arg(f.received));
    print(QStringLiteral("          + device %1 s (erase %2 s, program %3 s, other %4 s); "
                         "host adds %5 s")
              .arg(fixed(limit.device.total(), 3), fixed(limit.device.erase, 3),
                   fixed(limit.device.program, 3), fixed(limit.device.other, 3),
                   fixed(limit.hostSeconds(f.wallSeconds), 3)));
    const double host = limit.hostSeconds(f.wallSeconds);
    print(QStringLiteral("  of it: sleeps' overrun %1 s, turnarounds %2 s (longest %3 ms), "
                         "port openings %4 s, reply limits' overrun %5 s, the rest %6 s "
                         "(replies handed over late)")
              .arg(fixed(f.sleepOverrunSeconds, 3), fixed(f.turnaroundSeconds, 3),
                   fixed(f.longestTurnaroundSeconds * 1000, 1), fixed(f.openSeconds, 3),
                   fixed(f.limitOverrunSeconds, 3),
                   fixed(host - f.sleepOverrunSeconds - f.turnaroundSeconds - f.openSeconds -
                             f.limitOverrunSeconds,
                         3)));
}

void reportCommandLine(const ChildCost& cost) {
    print(QStringLiteral("  nv7update-cli update --yes: exit %1, wall %2 s, CPU %3 s = %4 % "
                         "(target < 2 %), peak resident %5 MiB")
              .arg(cost.exitStatus)
              .arg(fixed(cost.wallSeconds, 3), fixed(cost.cpuSeconds, 3),
                   fixed(cost.cpuSeconds / cost.wallSeconds * 100, 2),
                   fixed(cost.peakResidentMiB, 1)));
}

}  // namespace

int runUpdateBench(const QStringList& arguments) {
    const std::optional<UpdateOptions> options = parseUpdateOptions(arguments);
    if (!options) {
        printError(QString::fromLatin1(kUsage));
        return 2;
    }
    // The children inherit the policy: the simulator stands for a device with
    // a processor of its own, and the figure asked for is what the tool's
    // code adds, not how long a busy machine keeps it from running.
    print(options->priority && raisePriority()
              ? QStringLiteral("scheduling: real-time priority 1 (SCHED_RR) for this process, "
                               "nv7sim and nv7update-cli")
              : QStringLiteral("scheduling: normal priority"));
    for (int run = 1; run <= options->runs; ++run) {
        QStringList log;
        const std::optional<UpdateFigures> figures = runInProcess(*options, log);
        if (!figures) {
            for (const QString& line : log)
                printError(QStringLiteral("  | ") + line.trimmed());
            return 1;
        }
        reportInProcess(run, *options, *figures);
        QString problem;
        const ChildCost cost = runCommandLine(*options, problem);
        if (!problem.isEmpty() || cost.exitStatus != 0) {
            printError(QStringLiteral("NG: nv7update-cli update %1").arg(problem));
            return 1;
        }
        reportCommandLine(cost);
    }
    return 0;
}

}  // namespace nv7bench
