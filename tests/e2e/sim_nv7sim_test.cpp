// nv7sim over a real pseudo-terminal, driven by a small host written here
// with plain termios: independent of the tool's controller.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

const std::string kProgramCode = "NV7PROG01";
const std::string kIdCode = "NV7-ID-CODE-0001";
constexpr std::uint32_t kVersionOffset = 0x200;  // sim/model/FirmwareLayout.h

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes rwFrame(std::uint8_t command, const Bytes& data) {
    Bytes f = {0x02, 0x00, command, static_cast<std::uint8_t>(data.size())};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0x03);
    unsigned sum = 0;
    for (auto b : f)
        sum += b;
    f.push_back(static_cast<std::uint8_t>(sum));
    f.push_back(0x0D);
    return f;
}

std::uint8_t bootSum(const Bytes& f) {
    unsigned sum = 0;
    for (auto b : f)
        sum += b;
    return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

Bytes bootFrame(std::uint8_t code, const Bytes& data) {
    Bytes f = {code, static_cast<std::uint8_t>(data.size())};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(bootSum(f));
    return f;
}

Bytes be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

std::uint16_t crcX25(const Bytes& data, std::size_t count) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    }
    return crc ^ 0xFFFF;
}

std::string program() {
    const char* dir = std::getenv("NV7_BIN_DIR");
    return dir ? std::string(dir) + "/nv7sim" : std::string(NV7SIM_PROGRAM);
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

std::string temporaryDirectory() {
    char pattern[] = "/tmp/nv7sim-e2e-XXXXXX";
    return mkdtemp(pattern);
}

// One nv7sim process with its link, started in a directory of its own.
class Simulator {
  public:
    // Without ID codes the device has no ID code protection. An argument that
    // starts with "@dir/" names a file in the simulator's directory: nothing
    // a test runs writes outside its own folder.
    explicit Simulator(const std::vector<std::string>& extra, bool idCodes = true)
        : dir_(temporaryDirectory()) {
        link = dir_ + "/rw";
        std::ofstream access(dir_ + "/access.ini");
        access << "[access]\nProgramModeCode=" << kProgramCode << "\n";
        if (idCodes)
            access << "IdCode1=" << kIdCode << "\nIdCode2=\"NV7-ID-CODE-0002\"\n";
        access.close();
        // Always at the wire rate, as a real line delivers.
        std::vector<std::string> args = {
            program(), "--link", link, "--access", dir_ + "/access.ini", "--pace"};
        for (const std::string& arg : extra)
            args.push_back(arg.rfind("@dir/", 0) == 0 ? dir_ + arg.substr(4) : arg);
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        stdout_ = out[0];
        ready = readLine(5000);
    }
    ~Simulator() {
        if (pid_ > 0)
            stop();
        close(stdout_);
        std::system(("rm -rf " + dir_).c_str());
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    int stop(int signal = SIGTERM) {
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void signal(int number) { kill(pid_, number); }
    std::string nextLine(int timeoutMs = 3000) { return readLine(timeoutMs); }

    std::string link, ready;

  private:
    std::string readLine(int timeoutMs) {
        std::string line;
        pollfd fd{stdout_, POLLIN, 0};
        char c;
        while (poll(&fd, 1, timeoutMs) > 0 && read(stdout_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    std::string dir_;
    pid_t pid_ = -1;
    int stdout_ = -1;
};

// The host end: a raw terminal at a chosen speed.
class Line {
  public:
    explicit Line(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY)) {}
    ~Line() {
        if (fd_ >= 0)
            close(fd_);
    }
    bool isOpen() const { return fd_ >= 0; }
    void setSpeed(speed_t speed) {
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        cfsetspeed(&t, speed);
        tcsetattr(fd_, TCSANOW, &t);
    }
    // Sends and collects until count bytes are in or the time is up.
    Bytes exchange(const Bytes& request, std::size_t count, int timeoutMs = 1000) {
        tcflush(fd_, TCIFLUSH);
        EXPECT_EQ(write(fd_, request.data(), request.size()), static_cast<ssize_t>(request.size()));
        return receive(count, timeoutMs);
    }
    Bytes receive(std::size_t count, int timeoutMs) {
        Bytes got;
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (got.size() < count && Clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            if (poll(&p, 1, std::max(left, 0)) <= 0)
                break;
            if (p.revents & (POLLHUP | POLLERR)) {
                hungUp = true;
                break;
            }
            std::uint8_t buffer[512];
            ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0) {
                hungUp = true;
                break;
            }
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }
    bool hungUp = false;

  private:
    int fd_;
};

Bytes versionQuery(Line& line) {
    Bytes reply = line.exchange(rwFrame(0x4F, {0x90, 0x00}), 17, 500);
    return reply.size() == 17 ? Bytes(reply.begin() + 5, reply.begin() + 14) : Bytes{};
}

Bytes programModeRequest() {
    Bytes data = text("\x9B" + kProgramCode);
    return rwFrame(0x4E, data);
}

Bytes demoImage() {
    Bytes image(0x40000, 0xFF);
    for (std::uint32_t i = 0; i < 0x800; ++i)
        image[i] = static_cast<std::uint8_t>(i * 13 + 5);
    std::string version = "K505V2.00";
    std::copy(version.begin(), version.end(), image.begin() + kVersionOffset);
    return image;
}

TEST(Nv7simE2e, HostFindsTheRwAndRewritesItsFirmware) {
    Simulator sim({"--trace", "@dir/trace.txt"});
    ASSERT_EQ(sim.ready, "ready " + sim.link);
    Line line(sim.link);
    ASSERT_TRUE(line.isOpen());

    line.setSpeed(B9600);
    EXPECT_TRUE(line.exchange(rwFrame(0x4F, {0x00}), 16, 300).empty()) << "silence at 9600";
    line.setSpeed(B19200);
    EXPECT_EQ(line.exchange(rwFrame(0x4F, {0x00}), 16).size(), 16u);
    EXPECT_EQ(versionQuery(line), text("K505V1.00"));

    EXPECT_EQ(line.exchange(programModeRequest(), 8).at(2), 0x30);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Bytes matched;
    for (int i = 0; i < 30 && matched.empty(); ++i)
        matched = line.exchange({0x00}, 1, 50);
    ASSERT_EQ(matched, Bytes{0x00});
    ASSERT_EQ(line.exchange({0x55}, 1), Bytes{0xE6});
    ASSERT_EQ(line.exchange(bootFrame(0x10, text("8a02")), 1), Bytes{0x46});
    ASSERT_EQ(line.exchange(bootFrame(0x3F, {0x00, 0xC0, 0x00, 0x00, 0x02, 0x02, 0x01}), 1),
              Bytes{0x06});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(line.exchange({0x06}, 1), Bytes{0x06});
    ASSERT_EQ(line.exchange({0x40}, 1), Bytes{0x16});
    ASSERT_EQ(line.exchange(bootFrame(0x60, text("NV7-ID-CODE-0002")), 2), (Bytes{0xE0, 0x61}));
    ASSERT_EQ(line.exchange(bootFrame(0x60, text(kIdCode)), 1), Bytes{0x06});

    ASSERT_EQ(line.exchange({0x48}, 1), Bytes{0x06});
    for (std::uint32_t a = 0xFFFFB800; a >= 0xFFFC0000; a -= 0x800) {
        ASSERT_EQ(line.exchange(bootFrame(0x59, be32(a)), 1), Bytes{0x06}) << std::hex << a;
    }
    ASSERT_EQ(line.exchange(bootFrame(0x59, be32(0xFFFFFFFF)), 1), Bytes{0x06});
    Bytes image = demoImage();
    ASSERT_EQ(line.exchange({0x43}, 1), Bytes{0x06});
    for (std::uint32_t offset = 0; offset < 0x800; offset += 256) {
        Bytes f = {0x50};
        Bytes a = be32(0xFFFC0000 + offset);
        f.insert(f.end(), a.begin(), a.end());
        f.insert(f.end(), image.begin() + offset, image.begin() + offset + 256);
        f.push_back(bootSum(f));
        ASSERT_EQ(line.exchange(f, 1), Bytes{0x06});
    }
    ASSERT_EQ(line.exchange({0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xB4}, 1), Bytes{0x06});

    std::uint16_t crc = crcX25(image, 0x3C000);
    EXPECT_EQ(line.exchange({0x9F}, 3),
              (Bytes{0x9F, static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)}));
    EXPECT_EQ(line.exchange({0x9D}, 1), Bytes{0x9D});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(versionQuery(line), text("K505V2.00"));

    // 120 blocks of 2 KiB at 10 ms + 2 ms a KiB, 8 blocks at 2 ms; the rest
    // are reply latencies, blank checks and the CRC.
    sim.signal(SIGUSR2);
    const std::string report = sim.nextLine();
    EXPECT_EQ(report.rfind("device time: erase 1.680000 s, program 0.016000 s, other 0.", 0), 0u)
        << report;
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_EQ(sim.nextLine().rfind("device time: erase 1.680000 s, program 0.016000 s", 0), 0u);
}

TEST(Nv7simE2e, StopsCleanlyAndAStateFileCarriesTheDeviceAcrossRuns) {
    std::string dir = temporaryDirectory();
    std::string state = dir + "/state", flashOut = dir + "/flash.bin", trace = dir + "/trace.txt";
    Simulator first({"--speed", "38400", "--state", state, "--trace", trace});
    ASSERT_EQ(first.ready, "ready " + first.link);
    {
        Line line(first.link);
        line.setSpeed(B38400);
        // Save 19200 as the link speed; it holds from the next start on.
        ASSERT_EQ(line.exchange(rwFrame(0x4E, {0x10, 0, 0, 0x08, 0x01, 0, 0}), 8).at(2), 0x30);
        EXPECT_EQ(line.exchange(programModeRequest(), 8).at(2), 0x30);
    }
    EXPECT_EQ(first.stop(SIGTERM), 0);
    struct stat info {};
    EXPECT_NE(lstat(first.link.c_str(), &info), 0) << "the link is removed";

    std::ifstream traceFile(trace);
    std::string traced((std::istreambuf_iterator<char>(traceFile)), {});
    EXPECT_NE(traced.find("H>D 02 00 4E 0A 9B ** ** ** ** ** ** ** ** ** 03 ** 0D"),
              std::string::npos)
        << traced;
    EXPECT_EQ(traced.find("4E 56 37 50"), std::string::npos) << "the code's bytes";

    // The next run starts where this one stopped: the saved speed, and the
    // device back in its firmware after the power cycle between runs.
    Simulator second({"--state", state, "--flash-out", flashOut});
    {
        Line line(second.link);
        line.setSpeed(B38400);
        EXPECT_TRUE(line.exchange(rwFrame(0x4F, {0x93}), 17, 300).empty());
        line.setSpeed(B19200);
        EXPECT_EQ(line.exchange(rwFrame(0x4F, {0x93}), 17).size(), 17u);
        second.signal(SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(line.exchange(rwFrame(0x4F, {0x93}), 17, 100).empty()) << "restarting";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(versionQuery(line), text("K505V1.00"));
    }
    EXPECT_EQ(second.stop(SIGINT), 0);
    std::ifstream flash(flashOut, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(flash)), {});
    ASSERT_EQ(bytes.size(), 0x40000u);
    EXPECT_EQ(std::string(bytes.begin() + kVersionOffset, bytes.begin() + kVersionOffset + 9),
              "K505V1.00");
    std::system(("rm -rf " + dir).c_str());
}

// The flash written on exit into a FIFO reaches its reader, and the FIFO
// stays a FIFO: nothing is renamed over a file that is not a regular one.
TEST(Nv7simE2e, FlashOutIntoAFifoIsWrittenInPlace) {
    const std::string dir = temporaryDirectory();
    const std::string fifo = dir + "/flash-pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reading end is open before nv7sim starts, so the flash finds its reader.
    const int end = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(end, 0);
    Bytes received;
    std::thread reader([&] {
        std::uint8_t buffer[4096];
        for (int idle = 0; idle < 1000;) {
            const ssize_t n = read(end, buffer, sizeof buffer);
            if (n > 0) {
                received.insert(received.end(), buffer, buffer + n);
            } else if (n == 0 && !received.empty()) {
                break;  // the writer is done
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ++idle;
            }
        }
        close(end);
    });
    {
        Simulator sim({"--flash-out", fifo});
        ASSERT_EQ(sim.ready, "ready " + sim.link);
        EXPECT_EQ(sim.stop(), 0);
    }
    reader.join();
    EXPECT_EQ(received.size(), 0x40000u);
    struct stat info {};
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    std::system(("rm -rf " + dir).c_str());
}

TEST(Nv7simE2e, ALineDropTakesThePortAway) {
    Simulator sim({"--fault", "drop:rw-9B"});
    Line line(sim.link);
    line.setSpeed(B19200);
    EXPECT_EQ(line.exchange(rwFrame(0x4F, {0x93}), 17).size(), 17u);
    EXPECT_TRUE(line.exchange(programModeRequest(), 8, 1000).empty());
    EXPECT_TRUE(line.hungUp);
    struct stat info {};
    EXPECT_NE(lstat(sim.link.c_str(), &info), 0);
    EXPECT_EQ(sim.stop(), 0);
}

TEST(Nv7simE2e, PaceDeliversAtTheWireRate) {
    Simulator sim({"--pace", "--speed", "9600"});
    Line line(sim.link);
    line.setSpeed(B9600);
    auto start = Clock::now();
    ASSERT_EQ(line.exchange(rwFrame(0x4F, {0x00}), 16).size(), 16u);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_GE(took.count(), 8 + 16) << "8 bytes in and 16 out at about 1 ms each";
}

TEST(Nv7simE2e, ALatencyTimerHoldsTheReplyBackAndJitterKeepsItWhole) {
    {
        Simulator sim({"--latency", "16"});
        Line line(sim.link);
        line.setSpeed(B19200);
        auto start = Clock::now();
        ASSERT_EQ(line.exchange(rwFrame(0x4F, {0x00}), 16).size(), 16u);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        EXPECT_GE(took.count(), 16 + 5) << "the timer runs from the first byte of the reply";
    }
    {
        Simulator sim({"--latency", "1", "--jitter", "--seed", "5", "--burst", "4"});
        Line line(sim.link);
        line.setSpeed(B19200);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(versionQuery(line), text("K505V1.00"));
    }
}

// Only the user boot program knows 0x9F; the firmware and the
// microcontroller's own boot program leave it unanswered before matching.
TEST(Nv7simE2e, BootOptionChoosesTheProgramItStartsIn) {
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{}, false}, {{"--boot", "user"}, true}, {{"--boot", "mcu"}, false}};
    for (const auto& [extra, userBoot] : cases) {
        SCOPED_TRACE(extra.empty() ? "default" : extra[1]);
        Simulator sim(extra);
        ASSERT_EQ(sim.ready, "ready " + sim.link);
        Line line(sim.link);
        line.setSpeed(B19200);
        Bytes reply = line.exchange({0x9F}, 3, 300);
        EXPECT_EQ(reply.size() == 3 && reply[0] == 0x9F, userBoot);
        EXPECT_EQ(versionQuery(line) == text("K505V1.00"), extra.empty()) << "the firmware";
    }
}

TEST(Nv7simE2e, RejectsBadOptions) {
    const std::string dir = temporaryDirectory();
    for (const char* options :
         {"--cpu rx999", "--boot rom", "--fault explode", "--speed 1234", "--latency 0",
          "--latency 300", "--burst x", "--seed -1", "--reply-sum etx", ""}) {
        std::string command = program() + " " + options +
                              (std::string(options).empty() ? "" : " --link " + dir + "/never") +
                              " >/dev/null 2>&1";
        int status = std::system(command.c_str());
        EXPECT_EQ(WEXITSTATUS(status), 2) << options;
    }
    std::system(("rm -rf " + dir).c_str());
}

// A host of its own that follows the start-up order of the RX hardware
// manuals, not the tool's: inquiries first (supported devices, areas, erase
// blocks), then device and bit rate, the transition, and an erasure driven by
// what the erase block inquiry reported.
struct DocumentedCpu {
    const char* name;
    std::string deviceCode;
    std::uint8_t deviceSelectAck, transitionAck;
    bool clockModeSteps;  // RX63x: clock mode, ratio and frequency inquiries
    Bytes bitRateFields;  // after the rate: frequency, ratio count, ratios
    speed_t newSpeed;
    std::uint16_t newRate;  // bit/s divided by 100
};

void PrintTo(const DocumentedCpu& cpu, std::ostream* os) {
    *os << cpu.name;
}

class DocumentedHost {
  public:
    DocumentedHost(Line& line, const DocumentedCpu& cpu) : line_(line), cpu_(cpu) {}

    // Bit-rate matching: 400 ms after the reset, 00h until 00h comes back (at
    // most 30 times), then 55h for E6h.
    bool matchBitRate() {
        line_.setSpeed(B19200);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Bytes matched;
        for (int i = 0; i < 30 && matched.empty(); ++i)
            matched = line_.exchange({0x00}, 1, 50);
        return matched == Bytes{0x00} && line_.exchange({0x55}, 1) == Bytes{0xE6};
    }

    // A sized reply with a size field of sizeBytes bytes; empty unless whole
    // and its SUM right.
    Bytes inquire(std::uint8_t code, std::size_t sizeBytes = 1, int timeoutMs = 1000) {
        Bytes reply = line_.exchange({code}, 1 + sizeBytes, timeoutMs);
        if (reply.size() < 1 + sizeBytes || reply[0] != code + 0x10)
            return {};
        std::size_t size = 0;
        for (std::size_t i = 1; i <= sizeBytes; ++i)
            size = size * 256 + reply[i];
        Bytes rest = line_.receive(size + 1 - (reply.size() - 1 - sizeBytes), timeoutMs);
        reply.insert(reply.end(), rest.begin(), rest.end());
        if (reply.size() != 2 + sizeBytes + size || bootSum(reply) != 0)
            return {};
        return reply;
    }

    bool selectDevice() {
        return line_.exchange(bootFrame(0x10, text(cpu_.deviceCode)), 1) ==
               Bytes{cpu_.deviceSelectAck};
    }

    // RX63x: the first clock mode that the clock mode inquiry offers.
    bool selectClockMode() {
        Bytes modes = inquire(0x21);
        return modes.size() >= 4 && line_.exchange(bootFrame(0x11, {modes[2]}), 1) == Bytes{0x06};
    }

    bool selectBitRate() {
        Bytes fields = {static_cast<std::uint8_t>(cpu_.newRate >> 8),
                        static_cast<std::uint8_t>(cpu_.newRate)};
        fields.insert(fields.end(), cpu_.bitRateFields.begin(), cpu_.bitRateFields.end());
        if (line_.exchange(bootFrame(0x3F, fields), 1) != Bytes{0x06})
            return false;
        // At least one bit time at the old rate, then the confirmation at the new one.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        line_.setSpeed(cpu_.newSpeed);
        return line_.exchange({0x06}, 1) == Bytes{0x06};
    }

    // Erases every block that the erase block inquiry listed.
    bool eraseAll(const Bytes& blockReply) {
        if (line_.exchange({0x48}, 1) != Bytes{0x06})
            return false;
        Bytes end;
        if (cpu_.clockModeSteps) {
            // Size in two bytes, count, then first and last address per
            // block; blocks go by number.
            for (unsigned n = 0; n < blockReply[3]; ++n) {
                if (line_.exchange(bootFrame(0x58, {static_cast<std::uint8_t>(n)}), 1) !=
                    Bytes{0x06})
                    return false;
            }
            end = bootFrame(0x58, {0xFF});
        } else {
            // DDh, then user area start, block size and block count; blocks go by address.
            std::uint32_t start = readBe32(blockReply, 4), size = readBe32(blockReply, 8);
            std::uint32_t count = readBe32(blockReply, 12);
            for (std::uint32_t i = 0; i < count; ++i) {
                if (line_.exchange(bootFrame(0x59, be32(start + i * size)), 1) != Bytes{0x06})
                    return false;
            }
            end = bootFrame(0x59, be32(0xFFFFFFFF));
        }
        return line_.exchange(end, 1) == Bytes{0x06};
    }

    bool program(const Bytes& image, std::uint32_t base) {
        if (line_.exchange({0x43}, 1) != Bytes{0x06})
            return false;
        for (std::uint32_t offset = 0; offset < image.size(); offset += 256) {
            if (blank(image, offset))
                continue;
            Bytes f = {0x50};
            Bytes a = be32(base + offset);
            f.insert(f.end(), a.begin(), a.end());
            f.insert(f.end(), image.begin() + offset, image.begin() + offset + 256);
            f.push_back(bootSum(f));
            if (line_.exchange(f, 1) != Bytes{0x06})
                return false;
        }
        Bytes end = {0x50, 0xFF, 0xFF, 0xFF, 0xFF};
        end.push_back(bootSum(end));
        return line_.exchange(end, 1) == Bytes{0x06};
    }

    // Reads every unit back that carries data; returns the first that differs.
    std::int64_t firstDifference(const Bytes& image, std::uint32_t base) {
        for (std::uint32_t offset = 0; offset < image.size(); offset += 256) {
            if (blank(image, offset))
                continue;
            Bytes request = {0x01};
            Bytes a = be32(base + offset), n = be32(256);
            request.insert(request.end(), a.begin(), a.end());
            request.insert(request.end(), n.begin(), n.end());
            Bytes reply = line_.exchange(bootFrame(0x52, request), 262, 3000);
            if (reply.size() != 262 || bootSum(reply) != 0 ||
                !std::equal(reply.begin() + 5, reply.end() - 1, image.begin() + offset))
                return offset;
        }
        return -1;
    }

    static std::uint32_t readBe32(const Bytes& b, std::size_t at) {
        return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
               (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
    }

  private:
    static bool blank(const Bytes& image, std::uint32_t offset) {
        return std::all_of(image.begin() + offset, image.begin() + offset + 256,
                           [](std::uint8_t b) { return b == 0xFF; });
    }
    Line& line_;
    const DocumentedCpu& cpu_;
};

class DocumentedOrder : public ::testing::TestWithParam<DocumentedCpu> {};

// Content at the bottom, in the middle and in the top 16 KiB, which only the
// microcontroller's own boot program may write.
Bytes wholeWindowImage() {
    Bytes image = demoImage();
    for (std::uint32_t i = 0; i < 0x100; ++i) {
        image[0x20000 + i] = static_cast<std::uint8_t>(i ^ 0x5A);
        image[0x3FF00 + i] = static_cast<std::uint8_t>(0xFF - i);
    }
    return image;
}

TEST_P(DocumentedOrder, ErasesProgramsAndReadsBackTheMicrocontrollersBootProgram) {
    const DocumentedCpu& cpu = GetParam();
    Simulator sim({"--boot", "mcu", "--cpu", cpu.name, "--flash-out", "@dir/flash.bin"}, false);
    ASSERT_EQ(sim.ready, "ready " + sim.link);
    Line line(sim.link);
    ASSERT_TRUE(line.isOpen());
    DocumentedHost host(line, cpu);

    ASSERT_TRUE(host.matchBitRate());
    Bytes devices = host.inquire(0x20);
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(Bytes(devices.begin() + 4, devices.begin() + 8), text(cpu.deviceCode));
    std::uint32_t base = 0;
    Bytes blocks;
    if (!cpu.clockModeSteps) {
        // RX23x: supported devices, user area, blocks, data area; then the selections.
        Bytes area = host.inquire(0x25);
        ASSERT_EQ(area.size(), 12u);
        base = DocumentedHost::readBe32(area, 3);
        blocks = host.inquire(0x26, 2);
        ASSERT_EQ(blocks.size(), 29u);
        ASSERT_FALSE(host.inquire(0x2B).empty());
        ASSERT_TRUE(host.selectDevice());
    } else {
        // RX63x: device and clock mode first, then ratios, frequencies, areas, blocks and unit.
        ASSERT_TRUE(host.selectDevice());
        ASSERT_TRUE(host.selectClockMode());
        ASSERT_FALSE(host.inquire(0x22).empty());
        ASSERT_FALSE(host.inquire(0x23).empty());
        Bytes area = host.inquire(0x25);
        ASSERT_EQ(area.size(), 12u);
        base = DocumentedHost::readBe32(area, 3);
        blocks = host.inquire(0x26, 2);
        ASSERT_EQ(blocks.size(), 245u);  // 30 blocks, first and last address each
        ASSERT_FALSE(host.inquire(0x27).empty());
    }
    ASSERT_TRUE(host.selectBitRate());
    ASSERT_EQ(base, 0xFFFC0000u) << "the user area starts at the flash start";

    // Without ID code protection the transition erases the flash first.
    ASSERT_EQ(line.exchange({0x40}, 1, 5000), Bytes{cpu.transitionAck});
    EXPECT_EQ(line.exchange({0x4D}, 1, 2000), Bytes{0x06}) << "blank after the transition";
    Bytes image = wholeWindowImage();
    ASSERT_TRUE(host.eraseAll(blocks));
    ASSERT_TRUE(host.program(image, base));
    EXPECT_EQ(host.firstDifference(image, base), -1);
    unsigned sum = 0;
    for (auto b : image)
        sum += b;
    Bytes check = host.inquire(0x4B, 1, 2000);
    ASSERT_EQ(check.size(), 7u);
    EXPECT_EQ(DocumentedHost::readBe32(check, 2), sum) << "the user area runs to 0xFFFFFFFF";
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_EQ(readFile(sim.path("flash.bin")), image) << "the flash, written on exit";
}

INSTANTIATE_TEST_SUITE_P(
    Cpus, DocumentedOrder,
    ::testing::Values(
        // RX23x: dummy frequency, two clocks at multiplier 1; 115200 from 32 MHz.
        DocumentedCpu{
            "rx231", "8a02", 0x46, 0x06, false, {0x00, 0x00, 0x02, 0x01, 0x01}, B115200, 1152},
        // RX63T: 13.56 MHz crystal, system x4, peripheral x2; 38400 from 27.12 MHz.
        DocumentedCpu{
            "rx63t", "7n05", 0x06, 0x26, true, {0x05, 0x4C, 0x02, 0x04, 0x02}, B38400, 384}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
