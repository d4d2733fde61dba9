// nv7bench: programs the embedded firmware into nv7sim --pace over a real
// pseudo-terminal at 19200 bit/s, the way the update does, and sets the time
// of the programming phase against the time its bytes need on the wire.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/Benches.h"
#include "bench/CountingPort.h"
#include "image/EmbeddedImage.h"
#include "link/FlashWrRx1.h"
#include "platform/AccessSettings.h"
#include "platform/MessagePump.h"
#include "platform/PortNames.h"
#include "platform/QtSerialPort.h"

namespace {

using nv7bench::CountingPort;
using nv7bench::fixed;
using nv7bench::print;
using nv7bench::printError;
using nv7bench::secondsBetween;
using Clock = nv7bench::SteadyClock;

const char kUsage[] =
    "usage: nv7bench [program] [--runs N] [--access FILE] [--sim PATH] [--trace FILE] [--log]\n"
    "       nv7bench update|startup|srec|station ... (each with its own usage)\n"
    "Programs the embedded firmware into nv7sim --pace over a pseudo-terminal at\n"
    "19200 bit/s and prints the time of the programming phase, the wire-time limit\n"
    "of its bytes (10 bits each), their ratio and the CPU time of this process.\n"
    "  --runs N       repeat N times, each against a freshly started nv7sim (default 1)\n"
    "  --access FILE  access settings for nv7sim and the tool\n"
    "                 (default: config/access.ini.example of the source tree)\n"
    "  --sim PATH     the nv7sim program (default: nv7sim beside nv7bench)\n"
    "  --trace FILE   have nv7sim write its frame trace there\n"
    "  --log          print the controller's log lines as they are written\n"
    "Exit status: 0 every run programmed and the CRC matched, 1 a step failed,\n"
    "2 usage error.";

constexpr std::int32_t kSpeed = 19200;
constexpr std::uint8_t kPort = 99;  // found through NV7UPDATE_PORTS, clear of real ports
constexpr std::uint32_t kProgModeWaitMs = 1000;  // the update's ResWaitTime
constexpr std::uint32_t kBootSettleMs = 400;     // the update's pause before the boot steps
// Kept as floating point so that bytes * kBitsPerByte / kSpeed keeps its fraction: 1920 bytes take
// 1 s, 1000 bytes 0.521 s.
constexpr double kBitsPerByte = 10.0;

// The figures the boot-mode frames of the programming phase must come to.
constexpr std::uint32_t kUserBootStart = 0xFFFFC000;  // the user boot program is not written
constexpr std::size_t kBlockBytes = 256;
// 1 + 4 + 256 + 1 = 262. printBlockBreakdown() also picks out the write frames by this size, so it
// has to follow the frame format.
constexpr std::uint64_t kWriteFrameBytes = 262;  // code, address, 256 data bytes, SUM
constexpr std::uint64_t kEndFrameBytes = 6;      // code, address 0xFFFFFFFF, SUM
constexpr std::uint64_t kSelectBytes = 1;        // the user-area select code

// An empty trace means that nv7sim gets no --trace argument; sim has no default here because
// parseOptions() derives it from the program's own folder.
struct Options {
    int runs = 1;
    QString access = QStringLiteral(NV7_SOURCE_DIR "/config/access.ini.example");
    QString sim;
    QString trace;
    bool log = false;
};

// The figures of one ProgramUserArea() call; connecting, erasing and the CRC query are left out.
struct RunResult {
    double phaseSeconds = 0;
    double limitSeconds = 0;
    double cpuSeconds = 0;
};

// User plus system time of this process with all its threads, since it started. Child processes
// such as nv7sim are not in it, so the difference of two calls gives what the host side used in
// between.
double cpuSecondsUsed() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Keeps the log for when a step fails; with --log it also shows it at once.
class BenchMemo final : public nv7::LogMemo {
  public:
    explicit BenchMemo(bool echo) : echo_(echo) {}
    int lineCount() const override { return lines.size(); }
    void clear() override { lines.clear(); }
    void appendLine(const QString& line) override {
        lines << line;
        if (echo_)
            printError(QStringLiteral("  | ") + line);
    }
    QStringList lines;

  private:
    bool echo_;
};

// Texts go to the error output and the run carries on, as nobody is there to acknowledge a box.
class NullMessageBox final : public nv7::MessageBox {
  public:
    void showMessage(const QString& text) override { printError(text); }
};

struct ExpectedBytes {
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    std::uint64_t blocks = 0;
};

// What the programming phase must put on the line for this image: every block
// below the user boot program that is not blank goes out as one frame, and
// every frame, the select code and the end frame each get a one-byte ACK.
ExpectedBytes expectedBytes(const nv7::TFlashWrRXCont& cont) {
    ExpectedBytes expected;
    const std::vector<std::uint8_t>& image = cont.RomImage.bytes();
    for (std::uint64_t address = cont.RomStart; address < kUserBootStart; address += kBlockBytes) {
        const std::size_t offset = static_cast<std::size_t>(address - cont.RomStart);
        // An image that ends below the user boot program ends the walk here, which also keeps
        // image.size() - offset below from wrapping around.
        if (offset >= image.size())
            break;
        // The last block may be short but is still counted as a full frame: 600 non-blank bytes
        // give blocks of 256, 256 and 88 bytes, so three frames.
        const std::size_t count = std::min(kBlockBytes, image.size() - offset);
        if (nv7::TFlashWrRXCont::IsNotBlank(image.data() + offset, count))
            ++expected.blocks;
    }
    // Three such blocks make 1 + 3 * 262 + 6 = 793 bytes sent and 1 + 3 + 1 = 5 received.
    expected.sent = kSelectBytes + expected.blocks * kWriteFrameBytes + kEndFrameBytes;
    expected.received = 1 + expected.blocks + 1;
    return expected;
}

// Where the time of one 256-byte block goes, averaged over the write frames:
// the port's write call, the frame and its ACK on the wire plus the device's
// work and the wait until the ACK is taken, and the time from taking the ACK
// to handing over the next frame.
void printBlockBreakdown(const CountingPort& port) {
    const auto& transfers = port.transfers();
    double writeCall = 0, toAck = 0, afterAck = 0;
    int frames = 0;
    // Looks at three neighbouring transfers at a time: frame, ACK, next frame. Writing the bound
    // as i + 2 < size() keeps the unsigned arithmetic right when fewer than two transfers were
    // recorded.
    for (std::size_t i = 0; i + 2 < transfers.size(); ++i) {
        const auto& frame = transfers[i];
        const auto& ack = transfers[i + 1];
        const auto& next = transfers[i + 2];
        // Takes a 262-byte transmission directly followed by a reception and then by another
        // transmission. The last write frame qualifies too, since the end frame follows it; a
        // frame recorded in any other pattern is left out of the averages, so the printed frame
        // count can be lower than the block count.
        if (!frame.sent || frame.count != kWriteFrameBytes || ack.sent || !next.sent)
            continue;
        writeCall += secondsBetween(frame.began, frame.at);
        toAck += secondsBetween(frame.at, ack.at);
        afterAck += secondsBetween(ack.at, next.began);
        ++frames;
    }
    if (frames == 0)
        return;
    // The frame and its one-byte ACK: 263 * 10 / 19200 = 136.98 ms, the part of each block's time
    // that no change on the host can save.
    const double wire = (kWriteFrameBytes + 1) * kBitsPerByte / kSpeed;
    print(QStringLiteral("  per block (%1 frames): wire %2 ms, port write %3 ms, "
                         "write to ACK taken %4 ms, ACK taken to next frame %5 ms")
              .arg(frames)
              .arg(fixed(wire * 1e3, 2), fixed(writeCall / frames * 1e3, 2),
                   fixed(toAck / frames * 1e3, 2), fixed(afterAck / frames * 1e3, 2)));
}

// One run from a fresh simulator to the checked result: run() starts nv7sim, makes the controller,
// takes it through the boot steps, times the programming and then checks CRC and byte counts. It
// keeps a reference to the options, which must outlive it.
class BenchRun {
  public:
    explicit BenchRun(const Options& options) : options_(options), memo_(options.log) {}

    std::optional<RunResult> run(int number) {
        QString problem;
        QStringList simArguments{QStringLiteral("--access"), options_.access};
        if (!options_.trace.isEmpty())
            simArguments << QStringLiteral("--trace") << options_.trace;
        nv7bench::SimProcess sim(options_.sim, simArguments, problem);
        if (!problem.isEmpty())
            return fail(problem);
        // Maps COM99 to this simulator's link. The variable has to be set before refresh(), and
        // both have to come before enterBootProgram() opens the port.
        qputenv("NV7UPDATE_PORTS", QStringLiteral("COM%1=%2").arg(kPort).arg(sim.link()).toUtf8());
        nv7::PortRegistry::instance().refresh();
        makeController();
        // failed() has already printed the step and the log, so nothing is added here.
        if (!enterBootProgram())
            return std::nullopt;

        // Must follow enterBootProgram(), which loads the image into the controller, and stays
        // ahead of the clock so that scanning the image is not timed.
        const ExpectedBytes expected = expectedBytes(*cont_);
        port_->startCounting();
        // The CPU readings lie outside the two clock readings, so that taking them does not
        // lengthen the phase.
        const double cpuBefore = cpuSecondsUsed();
        const Clock::time_point start = Clock::now();
        const bool programmed = cont_->ProgramUserArea(&display_, true);
        const Clock::time_point end = Clock::now();
        const double cpuAfter = cpuSecondsUsed();
        // Counting stops before the CRC query below, whose bytes would otherwise enter the limit's
        // account and the comparison with the expected counts.
        port_->stopCounting();
        if (!programmed)
            return fail(QStringLiteral("ProgramUserArea"));

        RunResult result;
        result.phaseSeconds = secondsBetween(start, end);
        result.cpuSeconds = cpuAfter - cpuBefore;
        const std::uint64_t bytes = port_->sentBytes() + port_->receivedBytes();
        // The limit uses the bytes that really crossed the port, not the expected ones: 793 sent
        // and 5 received give 798 * 10 / 19200 = 0.416 s.
        result.limitSeconds = static_cast<double>(bytes) * kBitsPerByte / kSpeed;
        // Printed ahead of the checks, so the figures are there even when the CRC or the byte
        // counts then fail the run.
        report(number, result, expected);

        cont_->fDispDebugInfo = true;  // for the "CRC Data" line
        const bool crcMatches = cont_->UserBootCrcQuery();
        cont_->fDispDebugInfo = options_.log;
        // The first matching log line, or an empty string when the query logged none.
        const QString deviceCrc = memo_.lines.filter(QStringLiteral("CRC Data")).value(0);
        // Four digits with leading zeros, so 2623 shows as 0A3F. The 0x is added in the messages,
        // after toUpper(), and so keeps its small x.
        const QString imageCrc =
            QStringLiteral("%1").arg(cont_->RomImageCrc(), 4, 16, QLatin1Char('0')).toUpper();
        if (!crcMatches)
            return fail(
                QStringLiteral("UserBootCrcQuery (%1, image 0x%2)").arg(deviceCrc, imageCrc));
        print(QStringLiteral("  CRC check: OK (%1, image 0x%2)").arg(deviceCrc, imageCrc));
        // The counts must match exactly: a single write frame sent twice adds 262 bytes and fails
        // the run although the CRC matched.
        if (port_->sentBytes() != expected.sent || port_->receivedBytes() != expected.received)
            return fail(QStringLiteral("the line carried other bytes than the image needs"));
        return result;
    }

  private:
    void makeController() {
        auto counting = std::make_unique<CountingPort>(std::make_unique<nv7::QtSerialPort>());
        // The plain pointer is taken before the move below empties the unique_ptr; it is valid for
        // as long as cont_ holds the port.
        port_ = counting.get();
        nv7::LinkServices services;
        services.port = std::move(counting);
        services.pump = &pump_;
        services.messageBox = &box_;
        // The callback captures its own copy of the path, so it does not depend on this object,
        // and it loads the file at each call.
        const QString access = options_.access;
        services.accessSettings = [access] { return nv7::loadAccessSettingsFile(access); };
        nv7::TFlashWrConfig settings;
        settings.Port = kPort;
        settings.BaudRate = kSpeed;
        cont_ =
            std::make_unique<nv7::TFlashWrRXCont>(&display_, &memo_, settings, std::move(services));
        cont_->fDispDebugInfo = options_.log;
    }

    // The update's steps up to the programming, with its pauses.
    bool enterBootProgram() {
        QByteArray image;
        QString error;
        if (!nv7::readEmbeddedImage(image, error))
            return failed(error);
        cont_->CopyRomImage(image);
        if (!cont_->OpenPort(kPort))
            return failed(QStringLiteral("OpenPort"));
        // A refusal is reported in ProgModeRefused apart from the return value, so both are tested
        // before the waits begin.
        if (!cont_->SetProgMode() || cont_->ProgModeRefused)
            return failed(QStringLiteral("SetProgMode"));
        cont_->Sleep(kProgModeWaitMs);
        cont_->RxClear();
        cont_->Sleep(kBootSettleMs);
        // As the update does: the texts are painted, which also takes in the
        // tail of the program-mode reply, and that tail is dropped.
        pump_.processMessages();
        cont_->RxClear();
        if (!cont_->BootConnect())
            return failed(QStringLiteral("BootConnect"));
        if (!cont_->IdCodeCheck(true))
            return failed(QStringLiteral("IdCodeCheck"));
        // Erasing is done here, before the counting and the clock start, so its time is in neither
        // the phase nor the ratio.
        if (!cont_->EraseUserArea(true))
            return failed(QStringLiteral("EraseUserArea"));
        return true;
    }

    void report(int number, const RunResult& result, const ExpectedBytes& expected) {
        // A phase of 0.430 s against a limit of 0.4156 s gives a ratio of 1.0346, shown as 3.46 %
        // over the limit.
        const double ratio = result.phaseSeconds / result.limitSeconds;
        print(QStringLiteral("run %1: programming %2 s, wire-time limit %3 s, ratio %4 (%5 %)")
                  .arg(number)
                  .arg(fixed(result.phaseSeconds, 3), fixed(result.limitSeconds, 3),
                       fixed(ratio, 4), fixed((ratio - 1) * 100, 2)));
        print(QStringLiteral("  bytes on the line: %1 sent + %2 received (the image needs %3 + %4; "
                             "%5 blocks of 256 bytes)")
                  .arg(port_->sentBytes())
                  .arg(port_->receivedBytes())
                  .arg(expected.sent)
                  .arg(expected.received)
                  .arg(expected.blocks));
        print(QStringLiteral("  CPU time %1 s of %2 s wall = %3 %")
                  .arg(fixed(result.cpuSeconds, 3), fixed(result.phaseSeconds, 3),
                       fixed(result.cpuSeconds / result.phaseSeconds * 100, 2)));
        printBlockBreakdown(*port_);
    }

    // Returns false in every case, so that a boot step can report and give up in one return
    // statement; fail() does the same for run(), whose result is an optional.
    bool failed(const QString& step) {
        printError(QStringLiteral("NG: ") + step);
        for (const QString& line : memo_.lines)
            printError(QStringLiteral("  | ") + line);
        return false;
    }
    std::optional<RunResult> fail(const QString& step) {
        failed(step);
        return std::nullopt;
    }

    const Options& options_;
    BenchMemo memo_;
    nv7::SilentDisplay display_;
    NullMessageBox box_;
    nv7::QtMessagePump pump_;
    CountingPort* port_ = nullptr;  // owned by the controller
    // Declared last and so destroyed first: the controller was given pointers to the memo,
    // display, message box and pump above, which must still exist while it is taken down.
    std::unique_ptr<nv7::TFlashWrRXCont> cont_;
};

std::optional<Options> parseOptions(const QStringList& arguments) {
    Options options;
    // applicationDirPath() needs the QCoreApplication, so main() creates that before it parses the
    // options.
    options.sim = QCoreApplication::applicationDirPath() + QStringLiteral("/nv7sim");
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // An option that lacks its value, such as a closing --runs, matches no branch below and
        // ends as a usage error.
        const bool hasValue = i + 1 < arguments.size();
        if (arg == QLatin1String("--runs") && hasValue) {
            bool ok = false;
            options.runs = arguments[++i].toInt(&ok);
            if (!ok || options.runs < 1)
                return std::nullopt;
        } else if (arg == QLatin1String("--access") && hasValue) {
            options.access = arguments[++i];
        } else if (arg == QLatin1String("--sim") && hasValue) {
            options.sim = arguments[++i];
        } else if (arg == QLatin1String("--trace") && hasValue) {
            options.trace = arguments[++i];
        } else if (arg == QLatin1String("--log")) {
            options.log = true;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// Needs at least one result, as front() and back() are undefined on an empty vector; main()
// ensures this, since runs is at least 1 and a failed run returns before the summary.
void printSummary(const std::vector<RunResult>& results, double wallSeconds) {
    std::vector<double> ratios, cpuShares;
    for (const RunResult& r : results) {
        ratios.push_back(r.phaseSeconds / r.limitSeconds);
        cpuShares.push_back(r.cpuSeconds / r.phaseSeconds);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(cpuShares.begin(), cpuShares.end());
    // After sorting, the ends are the minimum and maximum. For an even number of runs the median
    // is the upper of the middle two: with four runs the third smallest, with two the larger.
    print(QStringLiteral("summary of %1 run(s): ratio min %2, median %3, max %4 (target <= 1.05); "
                         "CPU share of the phase max %5 % (target < 5 %)")
              .arg(results.size())
              .arg(fixed(ratios.front(), 4), fixed(ratios[ratios.size() / 2], 4),
                   fixed(ratios.back(), 4), fixed(cpuShares.back() * 100, 2)));
    // Unlike the shares above, this covers the whole process, including the start of each
    // simulator and the waits of the boot steps.
    const double cpu = cpuSecondsUsed();
    print(QStringLiteral("whole process: CPU time %1 s of %2 s wall = %3 %")
              .arg(fixed(cpu, 3), fixed(wallSeconds, 3), fixed(cpu / wallSeconds * 100, 2)));
}

}  // namespace

int main(int argc, char** argv) {
    // Taken before Qt starts, so that the wall time in the summary includes its start-up.
    const Clock::time_point started = Clock::now();
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    // Empty when there are no arguments, which leads to the programming bench with its defaults.
    const QString command = arguments.value(0);
    if (command == QLatin1String("update"))
        return nv7bench::runUpdateBench(arguments.mid(1));
    if (command == QLatin1String("startup"))
        return nv7bench::runStartupBench(arguments.mid(1));
    if (command == QLatin1String("srec"))
        return nv7bench::runSrecBench(arguments.mid(1));
    if (command == QLatin1String("station"))
        return nv7bench::runStationBench(arguments.mid(1));
    // The word program may be left out, so the first argument is dropped only when it is that
    // word. An unknown command reaches parseOptions() as an option and gives the usage text and
    // status 2.
    const std::optional<Options> options =
        parseOptions(command == QLatin1String("program") ? arguments.mid(1) : arguments);
    if (!options) {
        printError(QString::fromLatin1(kUsage));
        return 2;
    }
    // Checked once before any simulator is started, so that unusable settings end with status 2
    // and not as a failed step.
    const nv7::AccessSettings access = nv7::loadAccessSettingsFile(options->access);
    if (!access.complete()) {
        printError(options->access + QStringLiteral(": ") + access.problem);
        return 2;
    }
    std::vector<RunResult> results;
    for (int i = 1; i <= options->runs; ++i) {
        // A new object for each run keeps the log and the controller apart: the CRC line that
        // run() looks up in the log is then its own, not one of an earlier run.
        BenchRun run(*options);
        const std::optional<RunResult> result = run.run(i);
        // The first failed run ends the bench, without a summary of the runs before it.
        if (!result)
            return 1;
        results.push_back(*result);
    }
    printSummary(results, secondsBetween(started, Clock::now()));
    return 0;
}
