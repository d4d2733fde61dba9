// nv7sim: the K505 R/W device model served on a pseudo-terminal, so the tool
// can talk to a device that is not on the desk.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/AccessSettings.h"
#include "platform/LogFile.h"
#include "platform/RegularFile.h"
#include "sim/ReplayLoop.h"
#include "sim/Terminal.h"
#include "sim/model/DeviceModel.h"

namespace {

using nv7sim::closeTerminal;
using nv7sim::hostSpeed;
using nv7sim::makeLink;
using nv7sim::openTerminal;
using nv7sim::Terminal;

const char kUsage[] =
    "Usage: nv7sim --link PATH [options]\n"
    "Serves a simulated NV7 R/W K505 on a pseudo-terminal.\n"
    "\n"
    "  --link PATH       make a symbolic link at PATH to the pseudo-terminal (required)\n"
    "  --cpu NAME        rx231 (default), rx630 or rx63t\n"
    "  --boot WHICH      start in a boot program: mcu (the microcontroller's own, as\n"
    "                    with the boot pin set) or user (the R/W's user boot program);\n"
    "                    default: the R/W firmware\n"
    "  --model TEXT      model name the R/W reports, up to 9 characters (default K505)\n"
    "  --speed BPS       the R/W's link speed at first power-on: 9600, 19200 (default),\n"
    "                    38400 or 115200\n"
    "  --ifb             an interface board sits in front of the R/W\n"
    "  --access FILE     access settings (program-mode code, ID codes); default: the\n"
    "                    tool's locations, $XDG_CONFIG_HOME or ~/.config, then\n"
    "                    $XDG_CONFIG_DIRS or /etc/xdg, each + /nv7update/access.ini\n"
    "  --flash FILE      initial content of the 256 KiB flash window (raw bytes from\n"
    "                    0xFFFC0000; shorter files are padded with 0xFF)\n"
    "  --flash-out FILE  write the flash window there on exit\n"
    "  --state FILE      flash, EEPROM, link speed and firmware-valid flag: loaded at\n"
    "                    start when the file exists (then --flash is ignored), kept up\n"
    "                    to date while running\n"
    "  --pace            deliver bytes at the wire rate of the current speed\n"
    "  --latency MS      a USB adapter's latency timer: hold received bytes until\n"
    "                    --burst of them wait or MS milliseconds have passed (1-255)\n"
    "  --burst N         bytes that end the latency timer's wait (default 62)\n"
    "  --jitter          split every hand-over at random points, holding the later\n"
    "                    pieces back by up to 2 ms (--seed N repeats a run; default 1)\n"
    "  --trace FILE      one line per frame: time in ms, direction, bytes in hex;\n"
    "                    codes are shown as **\n"
    "  --fault FAULT     inject a fault, repeatable: kind:target[:n[:arg]]\n"
    "                    kind: noanswer error badsum badcrc model refuse drop cut\n"
    "                    target: boot-XX[@WHERE] rw-XX rw4E-XX rw4F-XX ifb-XX (hex)\n"
    "                    n: the n-th matching request (default 1), 0 or * for every one\n"
    "                    arg: error code in hex (error), model name (model),\n"
    "                    bytes the reply loses at its end (cut, default 1)\n"
    "                    e.g. error:boot-59@FFFFB000::51  noanswer:rw-93:2  badcrc\n"
    "  --replay FILE     play the device side of a wire capture (nv7update --capture)\n"
    "                    instead of the model: answer each request heard with the\n"
    "                    recorded reply at its recorded delay and speed; at the first\n"
    "                    request that differs, print where and stop answering. The\n"
    "                    model's options do not apply. Exit status 1 after a difference\n"
    "  --reply-sum FROM  where the R/W's reply SUM starts: stx (default, as the tool\n"
    "                    expects) or address (a R/W that frames its replies\n"
    "                    another way; the tool logs each such reply and finds none)\n"
    "  --help            show this text\n"
    "  --version         show the program's name and version\n"
    "\n"
    "Prints \"ready PATH\" once the link is in place. SIGINT or SIGTERM: remove the\n"
    "link, write --flash-out and --state, print the device time (below), exit 0.\n"
    "SIGUSR1: power cycle the R/W. SIGUSR2: print the device time so far, the time\n"
    "the R/W kept the host waiting for its replies, as one line\n"
    "\"device time: erase S s, program S s, other S s\".\n"
    "SIGHUP: take the R/W off the line (the link stays; nothing answers), and at\n"
    "the next SIGHUP put a new unit on: the --state file as it is then (replace it\n"
    "meanwhile to swap units), else the unit nv7sim started with.\n";

volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t powerCycleRequested = 0;
volatile sig_atomic_t deviceTimeRequested = 0;
volatile sig_atomic_t unitSwapRequested = 0;

void onStop(int) {
    stopRequested = 1;
}
void onPowerCycle(int) {
    powerCycleRequested = 1;
}
void onDeviceTime(int) {
    deviceTimeRequested = 1;
}

void printDeviceTime(const nv7sim::DeviceTime& time) {
    char line[160];
    std::snprintf(line, sizeof line, "device time: erase %.6f s, program %.6f s, other %.6f s",
                  time.eraseMicros / 1e6, time.programMicros / 1e6, time.otherMicros / 1e6);
    std::cout << line << std::endl;
}
void onUnitSwap(int) {
    unitSwapRequested = 1;
}

struct Options {
    std::string link, accessFile, flashIn, flashOut, stateFile, traceFile, replayFile;
    nv7sim::DeviceConfig config;
    nv7sim::LineShape line;
};

[[noreturn]] void usageError(const std::string& message) {
    std::cerr << "nv7sim: " << message << "\n(see nv7sim --help)\n";
    std::exit(2);
}

std::uint32_t numberOption(const std::string& option, const std::string& text, std::uint32_t lowest,
                           std::uint32_t highest) {
    std::size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || value < lowest || value > highest) {
        usageError(option + " takes a number from " + std::to_string(lowest) + " to " +
                   std::to_string(highest));
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::vector<std::uint8_t>> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Written beside the target and renamed, so a reader never sees half a file;
// a device or a FIFO (--flash-out /dev/null) is written in place instead.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    QString error;
    const QByteArray content(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qsizetype>(bytes.size()));
    if (nv7::writeWholeFile(QString::fromStdString(path), content, error))
        return true;
    std::cerr << "nv7sim: " << error.toStdString() << "\n";
    return false;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    options.config.wireTiming = false;  // a pseudo-terminal has no wire unless asked for
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc)
            usageError(std::string(argv[i]) + " needs a value");
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (arg == "--version") {
            std::cout << "nv7sim " << nv7::ProductVersion().toStdString() << "\n";
            std::exit(0);
        } else if (arg == "--link") {
            options.link = value(i);
        } else if (arg == "--cpu") {
            auto cpu = nv7sim::cpuFromName(value(i));
            if (!cpu)
                usageError("--cpu takes rx231, rx630 or rx63t");
            options.config.cpu = *cpu;
        } else if (arg == "--boot") {
            std::string which = value(i);
            if (which == "mcu") {
                options.config.bootModePin = true;
            } else if (which == "user") {
                options.config.userBootAtPowerOn = true;
            } else {
                usageError("--boot takes mcu or user");
            }
        } else if (arg == "--model") {
            std::string model = value(i);
            if (model.size() > 9)
                usageError("--model takes at most 9 characters");
            model.resize(9, ' ');
            options.config.modelName = model;
        } else if (arg == "--speed") {
            std::string speed = value(i);
            if (speed != "9600" && speed != "19200" && speed != "38400" && speed != "115200") {
                usageError("--speed takes 9600, 19200, 38400 or 115200");
            }
            options.config.rwSpeed = static_cast<std::uint32_t>(std::stoul(speed));
        } else if (arg == "--ifb") {
            options.config.interfaceBoard = true;
        } else if (arg == "--access") {
            options.accessFile = value(i);
        } else if (arg == "--flash") {
            options.flashIn = value(i);
        } else if (arg == "--flash-out") {
            options.flashOut = value(i);
        } else if (arg == "--state") {
            options.stateFile = value(i);
        } else if (arg == "--pace") {
            options.config.wireTiming = true;
        } else if (arg == "--latency") {
            options.line.latencyMs = numberOption(arg, value(i), 1, 255);
        } else if (arg == "--burst") {
            options.line.burstBytes = numberOption(arg, value(i), 1, 4096);
        } else if (arg == "--jitter") {
            options.line.jitter = true;
        } else if (arg == "--seed") {
            options.line.seed = numberOption(arg, value(i), 0, 0xFFFFFFFFu);
        } else if (arg == "--trace") {
            options.traceFile = value(i);
        } else if (arg == "--replay") {
            options.replayFile = value(i);
        } else if (arg == "--reply-sum") {
            const std::string from = value(i);
            if (from != "stx" && from != "address")
                usageError("--reply-sum takes stx or address");
            options.config.replySumFromAddress = from == "address";
        } else if (arg == "--fault") {
            std::string problem;
            auto fault = nv7sim::parseFaultSpec(value(i), &problem);
            if (!fault)
                usageError(problem);
            options.config.faults.push_back(*fault);
        } else {
            usageError("unknown option " + arg);
        }
    }
    if (options.link.empty())
        usageError("--link PATH is required");
    return options;
}

// The codes come as values and go into the model; only the reason for a
// missing key is ever printed, never a value.
void applyAccessSettings(Options& options) {
    nv7::AccessSettings settings =
        options.accessFile.empty()
            ? nv7::loadAccessSettings()
            : nv7::loadAccessSettingsFile(QString::fromStdString(options.accessFile));
    if (!settings.problem.isEmpty()) {
        std::cerr << "nv7sim: access settings: " << settings.problem.toStdString() << "\n";
    }
    auto take = [](const std::optional<nv7::AccessCode>& code) {
        return code ? code->bytes().toStdString() : std::string();
    };
    options.config.programModeCode = take(settings.ProgramModeCode);
    options.config.idCode1 = take(settings.IdCode1);
    options.config.idCode2 = take(settings.IdCode2);
}

class Simulator {
  public:
    Simulator(Options options, nv7sim::DeviceModel& model, Terminal& terminal)
        : options_(std::move(options)),
          model_(model),
          terminal_(terminal),
          start_(std::chrono::steady_clock::now()),
          line_(options_.line),
          firstUnit_(model.saveState()) {}

    void run() {
        while (!stopRequested) {
            if (powerCycleRequested) {
                powerCycleRequested = 0;
                model_.powerCycle(now());
            }
            if (deviceTimeRequested) {
                deviceTimeRequested = 0;
                printDeviceTime(model_.deviceTime());
            }
            if (unitSwapRequested) {
                unitSwapRequested = 0;
                swapUnit();
            }
            waitForTraffic();
            exchange();
            if (model_.lineDropped() && terminal_.master >= 0)
                dropLine();
            keepState(false);
        }
        finish();
    }

  private:
    std::uint64_t nowMicros() const {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now() - start_)
                                              .count());
    }
    std::uint64_t now() const { return nowMicros() / 1000; }

    // Waits to the microsecond: a reply handed over on the next millisecond
    // instead of when its last byte crossed the wire would add up to half a
    // second over an update's few hundred replies.
    void waitForTraffic() {
        // Bounded, so signals and the state file are looked after.
        std::uint64_t timeoutMicros = 50000;
        std::optional<std::uint64_t> next = model_.nextOutputMicros();
        if (auto handOver = line_.nextHandOverMicros()) {
            if (!next || *handOver < *next)
                next = handOver;
        }
        if (next) {
            const std::uint64_t t = nowMicros();
            timeoutMicros = *next <= t ? 0 : std::min<std::uint64_t>(*next - t, timeoutMicros);
        }
        const timespec timeout{static_cast<time_t>(timeoutMicros / 1000000),
                               static_cast<long>(timeoutMicros % 1000000) * 1000};
        pollfd fd{terminal_.master, POLLIN, 0};
        if (!pending_.empty())
            fd.events |= POLLOUT;
        if (terminal_.master < 0) {
            ppoll(nullptr, 0, &timeout, nullptr);
            return;
        }
        ppoll(&fd, 1, &timeout, nullptr);
    }

    // A station's units come and go on the line: the first signal takes the
    // R/W away, the second puts the next one on, powered up.
    void swapUnit() {
        if (!offLine_) {
            keepState(true);
            offLine_ = true;
            line_.clear();
            pending_.clear();
            return;
        }
        std::optional<std::vector<std::uint8_t>> next;
        if (!options_.stateFile.empty())
            next = readFile(options_.stateFile);
        std::string problem;
        if (!model_.loadState(next ? *next : firstUnit_, &problem)) {
            std::cerr << "nv7sim: " << options_.stateFile << ": " << problem
                      << "; the unit nv7sim started with comes instead\n";
            model_.loadState(firstUnit_, nullptr);
        }
        model_.powerCycle(now());
        offLine_ = false;
    }

    void exchange() {
        if (terminal_.master < 0)
            return;
        std::uint8_t buffer[4096];
        for (;;) {
            ssize_t n = read(terminal_.master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            if (offLine_)
                continue;
            model_.hostWriteMicros(buffer, static_cast<std::size_t>(n), hostSpeed(terminal_.slave),
                                   nowMicros());
        }
        const std::uint64_t t = nowMicros();
        if (offLine_)
            return;
        line_.arrive(model_.hostReadTimedMicros(hostSpeed(terminal_.slave), t));
        auto bytes = line_.handOver(t);
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        while (!pending_.empty()) {
            std::vector<std::uint8_t> chunk(pending_.begin(), pending_.end());
            ssize_t n = write(terminal_.master, chunk.data(), chunk.size());
            if (n <= 0)
                break;
            pending_.erase(pending_.begin(), pending_.begin() + n);
        }
    }

    // The port is gone for the host, as when an adapter is pulled.
    void dropLine() {
        std::cerr << "nv7sim: line dropped by a fault; the link is gone\n";
        unlink(options_.link.c_str());
        closeTerminal(terminal_);
        line_.clear();
        pending_.clear();
    }

    void keepState(bool force) {
        // Off the line the file is the next unit's, left as it is.
        if (offLine_ || options_.stateFile.empty() || model_.stateRevision() == savedRevision_)
            return;
        std::uint64_t t = now();
        if (!force && t - lastSave_ < 200)
            return;
        writeFile(options_.stateFile, model_.saveState());
        savedRevision_ = model_.stateRevision();
        lastSave_ = t;
    }

    void finish() {
        if (terminal_.master >= 0)
            unlink(options_.link.c_str());
        closeTerminal(terminal_);
        savedRevision_ = ~model_.stateRevision();
        keepState(true);
        if (!options_.flashOut.empty())
            writeFile(options_.flashOut, model_.flash());
        printDeviceTime(model_.deviceTime());
    }

    Options options_;
    nv7sim::DeviceModel& model_;
    Terminal& terminal_;
    std::chrono::steady_clock::time_point start_;
    nv7sim::HostLine line_;
    std::deque<std::uint8_t> pending_;
    std::uint64_t savedRevision_ = 0;
    std::uint64_t lastSave_ = 0;
    std::vector<std::uint8_t> firstUnit_;
    bool offLine_ = false;  // the R/W taken off by SIGHUP
};

void installSignals() {
    struct sigaction action {};
    action.sa_handler = onStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = onPowerCycle;
    sigaction(SIGUSR1, &action, nullptr);
    action.sa_handler = onDeviceTime;
    sigaction(SIGUSR2, &action, nullptr);
    action.sa_handler = onUnitSwap;
    sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // A reader of the output or of the trace that goes away must not end the
    // device in the middle of an update.
    signal(SIGPIPE, SIG_IGN);
    Options options = parseOptions(argc, argv);
    if (!options.replayFile.empty()) {
        installSignals();
        return nv7sim::runReplay(options.replayFile, options.link, stopRequested);
    }
    applyAccessSettings(options);

    nv7sim::DeviceModel model(options.config);
    bool stateLoaded = false;
    if (!options.stateFile.empty()) {
        if (auto bytes = readFile(options.stateFile)) {
            std::string problem;
            if (!model.loadState(*bytes, &problem)) {
                std::cerr << "nv7sim: " << options.stateFile << ": " << problem << "\n";
                return 1;
            }
            stateLoaded = true;
        }
    }
    if (!stateLoaded && !options.flashIn.empty()) {
        auto bytes = readFile(options.flashIn);
        if (!bytes || bytes->size() > nv7sim::layout::kWindowSize) {
            std::cerr << "nv7sim: " << options.flashIn
                      << ": cannot read it, or it is larger than 256 KiB\n";
            return 1;
        }
        model.loadFlash(*bytes);
    }
    std::FILE* trace = nullptr;
    if (!options.traceFile.empty()) {
        QString error;
        const int fd = nv7::openGrowingFile(QString::fromStdString(options.traceFile), error);
        trace = fd < 0 ? nullptr : fdopen(fd, "w");
        if (!trace) {
            std::cerr << "nv7sim: " << error.toStdString() << "\n";
            return 1;
        }
        model.setTraceSink([trace](const std::string& line) {
            std::fputs(line.c_str(), trace);
            std::fputc('\n', trace);
            std::fflush(trace);
        });
    }

    Terminal terminal;
    std::string problem;
    if (!openTerminal(terminal, problem) || !makeLink(options.link, terminal.name, problem)) {
        std::cerr << "nv7sim: " << problem << "\n";
        closeTerminal(terminal);
        return 1;
    }
    installSignals();
    std::cout << "ready " << options.link << std::endl;

    Simulator(options, model, terminal).run();
    if (trace) {
        model.setTraceSink({});
        std::fclose(trace);
    }
    return 0;
}
