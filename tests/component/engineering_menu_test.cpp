// The engineering menu's handlers on a scripted boot program: the frames they
// send, the lines they log, and replies shorter than their own counts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "boot/BootProtocol.h"
#include "flows/EngineeringMenu.h"
#include "flows/HiddenMenu.h"
#include "support/FakeServices.h"

namespace {

using nv7::MenuSession;
using nv7test::Bytes;

// Values for `fCPUType`. The tests below depend on it because some commands await a different
// acknowledgement on each of the two CPUs.
constexpr std::int32_t kRx231 = 5;
constexpr std::int32_t kRx63T = 7;

// Works on a copy and takes the sum before appending it, so the sum covers every byte but itself.
// It brings the frame to a multiple of 256: 0x50 and four times 0xFF add up to 0x44C, so 0xB4
// follows and the total is 0x500.
Bytes withSum(Bytes frame) {
    frame.push_back(nv7::BootFrameSum(frame.data(), frame.size()));
    return frame;
}

// Builds a well-formed reply of code, count, data and sum; {0x01, 0x00} under code 0x37 becomes 37
// 02 01 00 C6. The count is a single byte, so the data must not exceed 255 bytes. Counts inside
// the data are left as given, which lets a case contradict them while the frame itself stays
// valid.
Bytes sizedReply(std::uint8_t code, const Bytes& data) {
    Bytes frame{code, static_cast<std::uint8_t>(data.size())};
    frame.insert(frame.end(), data.begin(), data.end());
    return withSum(frame);
}

// A line together with its force flag. The flag is compared too, because the commands log OK and
// data lines unforced and NG lines forced.
struct LogLine {
    QString text;
    bool forced;
    bool operator==(const LogLine& other) const {
        return text == other.text && forced == other.forced;
    }
};

// Shows the flag in failure messages; two lines that differ only in it would otherwise look the
// same.
void PrintTo(const LogLine& line, std::ostream* os) {
    *os << (line.forced ? "forced " : "") << '"' << line.text.toStdString() << '"';
}

// Keeps what the menu session logs. The controller's own lines go to the memo instead, so a test
// can tell the two apart.
class RecordingLog : public nv7::LogWriter {
  public:
    void WriteLog(const QString& text, bool force) override { lines.push_back({text, force}); }
    std::vector<LogLine> lines;
};

// The complete log of a successful command: the OK line first, then the data lines, none of them
// forced.
std::vector<LogLine> okWith(const QString& okLine, const QStringList& data) {
    std::vector<LogLine> lines{{okLine, false}};
    for (const QString& text : data)
        lines.push_back({text, false});
    return lines;
}

// The complete log of a failed command. Because whole logs are compared, a data line printed
// before or after the NG line fails the test.
std::vector<LogLine> ngOnly(const QString& ngLine) {
    return {{ngLine, true}};
}

// Pumps the scripted port and, once, runs a click in the middle of a wait,
// as a window event taken while a command pumps messages would.
class ClickingPump : public nv7::MessagePump {
  public:
    // The port is only borrowed: the controller owns it, so a pump is useless once its controller
    // is gone, and `build` makes a new one each time.
    explicit ClickingPump(nv7test::ScriptedPort& port) : port_(port) {}
    void processMessages() override {
        port_.processMessages();
        if (click) {
            // The click is taken out and cleared before it runs. If it pumped messages itself it
            // would otherwise start again from inside. The explicit null is needed because a
            // moved-from `std::function` has no specified state, and a test reads `click`
            // afterwards to see whether it was taken.
            auto run = std::move(click);
            click = nullptr;
            run();
        }
    }
    std::function<void()> click;

  private:
    nv7test::ScriptedPort& port_;
};

// Gives each test a menu session over a real controller, whose port is scripted and whose time is
// simulated. A test queues replies on `device`, runs an item on `menu`, and then compares
// `device->writes`, `log` and `memo`.
class EngineeringMenuTest : public ::testing::Test {
  protected:
    EngineeringMenuTest() { build(kRx231); }

    // Replaces the whole chain for another CPU and may be called repeatedly. The session is
    // dropped before the controller it was built on, and everything that held the old port is
    // replaced before it is used again.
    void build(std::int32_t cpuType) {
        log.lines.clear();
        memo.lines.clear();
        menu.reset();
        cont.reset();
        auto port = std::make_unique<nv7test::ScriptedPort>(clock);
        // Kept before the port moves into the services, since the `unique_ptr` is empty from then
        // on.
        device = port.get();
        pump = std::make_unique<ClickingPump>(*device);
        nv7::LinkServices services;
        services.port = std::move(port);
        // A plain pointer: the fixture keeps owning the pump, which has to live as long as the
        // controller.
        services.pump = pump.get();
        services.accessSettings = nv7test::demoAccessSettings;
        nv7::TFlashWrConfig config;
        config.fCPUType = cpuType;
        cont = std::make_unique<nv7::TFlashWrRXCont>(&display, &memo, config, std::move(services));
        // The controller's own lines (the error codes) show with the debug display.
        cont->fDispDebugInfo = true;
        // Turned off so that sent and received frames leave no lines; tests compare the memo with
        // exactly the error lines they expect.
        cont->fDispTxInfo = cont->fDispRecInfo = false;
        // The menu's commands need an open port. This counts as an open on `device`, so a test
        // that counts reopenings has to start from the present number.
        cont->OpenPort(1);
        menu = std::make_unique<MenuSession>(nv7::EngineeringMenuItems(), *cont, log);
    }

    // Clears the records only. The controller, the port and the session keep their state, so
    // several commands can be checked in a row on one link.
    void resetRecords() {
        log.lines.clear();
        memo.lines.clear();
        device->writes.clear();
    }

    // Declared first, together with the scope that installs it, so that the clock exists before
    // the controller is built and outlasts it.
    nv7::SimulatedClock clock{10'000};
    nv7::ScopedProcessClock scopedClock{clock};
    nv7test::RecordingMemo memo;
    nv7test::RecordingDisplay display;
    RecordingLog log;
    // Owned by the controller through its services, and valid until the next `build`.
    nv7test::ScriptedPort* device = nullptr;
    // Members are destroyed in reverse order, so the session goes first, then the controller, then
    // the pump the controller points to. Moving these three would break that.
    std::unique_ptr<ClickingPump> pump;
    std::unique_ptr<nv7::TFlashWrRXCont> cont;
    std::unique_ptr<MenuSession> menu;
};

// ---- commands that log only OK or NG ---------------------------------------------

struct CommandCase {
    const char* name;
    std::int32_t cpu;
    // A function and not an item name, so that a case can change the session's settings before it
    // runs the item.
    std::function<void(MenuSession&)> click;
    std::vector<Bytes> requests;  // every frame the command sends when answered
    std::vector<Bytes> answers;   // one per request
    const char* label;            // after "OK: " and "NG: "
    // Where false, the test demands that no error code line appears after the same refusal.
    bool errorCodeLogged;         // a refusal is an error response with its code
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

// Must stay above `kCommands`: both are initialised at run time, in the order of their definition,
// and the table copies this frame.
const Bytes kDeviceSelectFrame = withSum({0x10, 0x04, 0x38, 0x61, 0x30, 0x32});

// Most frames get their sum from `withSum`; two have it written out, which checks the sum
// independently. In the new bit rate frame the bytes before the last add up to 0x15F, so 0xA1
// brings the total to 0x200. That command is also the one with two requests: after the first
// acknowledgement it sends 0x06 and awaits another. The awaited acknowledgement differs by command
// and sometimes by CPU: 0x06, 0x16, 0x26 or 0x46.
const CommandCase kCommands[] = {
    {"DeviceSelectOnRx231",
     kRx231,
     [](MenuSession& m) { m.Run("MnDeviceSelect"); },
     {kDeviceSelectFrame},
     {{0x46}},
     "デバイス選択",
     true},
    // The RX231's code whatever the CPU; the ACK is the RX63T's.
    {"DeviceSelectOnRx63T",
     kRx63T,
     [](MenuSession& m) { m.Run("MnDeviceSelect"); },
     {kDeviceSelectFrame},
     {{0x06}},
     "デバイス選択",
     true},
    {"ClockModeSelect",
     kRx231,
     [](MenuSession& m) { m.Run("MnSelectClockMode"); },
     {withSum({0x11, 0x01, 0x00})},
     {{0x06}},
     "クロックモード選択",
     true},
    // The settings as they stand, even on an RX231: 13.56 MHz, ratios 4 and 2.
    {"NewBitRateSelect",
     kRx231,
     [](MenuSession& m) { m.Run("MnSelectBitRate"); },
     {{0x3F, 0x07, 0x00, 0xC0, 0x05, 0x4C, 0x02, 0x04, 0x02, 0xA1}, {0x06}},
     {{0x06}, {0x06}},
     "新ビットレート選択",
     true},
    {"EraseStatusSetOnRx231",
     kRx231,
     [](MenuSession& m) { m.Run("MnEraseStatusSet"); },
     {{0x40}},
     {{0x06}},
     "書き込み消去ステータス遷移",
     false},
    {"EraseStatusSetOnRx63T",
     kRx63T,
     [](MenuSession& m) { m.Run("MnEraseStatusSet"); },
     {{0x40}},
     {{0x16}},
     "書き込み消去ステータス遷移",
     false},
    {"IdCodeCheck",
     kRx63T,
     [](MenuSession& m) { m.Run("MnRX210_IDCheck"); },
     {withSum({0x60, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
               0xFF, 0xFF, 0xFF, 0xFF})},
     {{0x26}},
     "ID コードチェック",
     true},
    {"UserBootAreaSelect",
     kRx231,
     [](MenuSession& m) { m.Run("MnSelUserBootArea"); },
     {{0x42}},
     {{0x06}},
     "ユーザブート領域書き込み選択",
     true},
    {"UserAreaSelect",
     kRx231,
     [](MenuSession& m) { m.Run("MnSelUSerArea"); },
     {{0x43}},
     {{0x06}},
     "ユーザ領域書き込み選択",
     true},
    {"EndOfProgramming",
     kRx231,
     [](MenuSession& m) { m.Run("MnWrite256Bytes"); },
     {{0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xB4}},
     {{0x06}},
     "256バイト書き込み",
     true},
    {"EraseSelect",
     kRx231,
     [](MenuSession& m) { m.Run("MnSelErase"); },
     {{0x48}},
     {{0x06}},
     "消去選択",
     true},
    {"EndOfErasure",
     kRx231,
     [](MenuSession& m) { m.Run("MnBlockErase"); },
     {withSum({0x58, 0x01, 0xFF})},
     {{0x06}},
     "ブロック消去",
     true},
    {"MemoryReadAsUserBoot",
     kRx231,
     [](MenuSession& m) {
         // The setting lives in the session and decides the first byte of the request, 0xFF here.
         // The rest up to the sum is the same as in the next case, and both await a reply that
         // starts with 0x52.
         m.settings.userBoot = true;
         m.Run("MnMemRead");
     },
     {withSum({0xFF, 0x09, 0x01, 0xFF, 0xFA, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00})},
     {withSum({0x52, 0x00, 0x00, 0x00, 0x02, 0xAB, 0xCD})},
     "メモリリード",
     false},
    {"MemoryRead",
     kRx231,
     [](MenuSession& m) {
         // Set explicitly, so the case does not rest on the default.
         m.settings.userBoot = false;
         m.Run("MnMemRead");
     },
     {withSum({0x52, 0x09, 0x01, 0xFF, 0xFA, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00})},
     {withSum({0x52, 0x00, 0x00, 0x00, 0x01, 0x12})},
     "メモリリード",
     false},
    {"UserBootBlankCheck",
     kRx231,
     [](MenuSession& m) { m.Run("MnUserBootBlankCheck"); },
     {{0x4C}},
     {{0x06}},
     "ユーザブート領域ブランクチェック",
     true},
    {"UserAreaBlankCheck",
     kRx231,
     [](MenuSession& m) { m.Run("MnUserAreaBlankCheck"); },
     {{0x4D}},
     {{0x06}},
     "ユーザ領域ブランクチェック",
     true},
    {"LockBitProgram",
     kRx231,
     [](MenuSession& m) { m.Run("MnProgLockBit"); },
     {withSum({0x77, 0x04, 0x01, 0xFE, 0xFF, 0xFF})},
     {{0x06}},
     "ロックビットプログラム",
     true},
    {"LockBitEnable",
     kRx231,
     [](MenuSession& m) { m.Run("MnEnLockBit"); },
     {{0x7A}},
     {{0x06}},
     "ロックビット有効",
     true},
    {"LockBitDisable",
     kRx231,
     [](MenuSession& m) { m.Run("MnDisaLockBit"); },
     {{0x75}},
     {{0x06}},
     "ロックビット無効",
     true},
};

// The base constructor has already built everything for the RX231 when this class rebuilds it for
// the CPU of the case. GoogleTest sets the parameter before it creates the fixture, so `GetParam`
// can be used in the constructor.
class EngineeringCommands : public EngineeringMenuTest,
                            public ::testing::WithParamInterface<CommandCase> {
  protected:
    EngineeringCommands() { build(GetParam().cpu); }
};

// Runs the same command three times on one session: answered, refused, and met with silence. A
// failed run must therefore leave the session fit for the next one.
TEST_P(EngineeringCommands, SendTheirFrameAndLogOkOrAForcedNg) {
    const CommandCase& c = GetParam();
    const QString label = QString::fromUtf8(c.label);

    for (const Bytes& answer : c.answers)
        device->replyNext(answer);
    c.click(*menu);
    EXPECT_EQ(device->writes, c.requests);
    EXPECT_EQ(log.lines, okWith(QStringLiteral("OK: ") + label, {}));

    // A refusal: a byte that is not the awaited answer, then an error code.
    resetRecords();
    // 0xEE is none of the acknowledgements in the table. The byte after it is logged in
    // hexadecimal, so 0x54 appears as 54.
    device->replyNext({0xEE, 0x54});
    c.click(*menu);
    // For the new bit rate selection this means that the closing 0x06 is not sent once the first
    // frame was refused.
    EXPECT_EQ(device->writes, std::vector<Bytes>{c.requests.front()})
        << "nothing follows a refusal";
    EXPECT_EQ(log.lines, ngOnly(QStringLiteral("NG: ") + label));
    // Checks both directions: the code must be logged where the case says so and must be missing
    // where it does not.
    EXPECT_EQ(memo.lines.contains(QStringLiteral("エラーコード: 54")), c.errorCodeLogged);

    // No answer at all: the time limit, then the same NG line.
    resetRecords();
    // The wait runs out on the simulated clock.
    device->silenceNext();
    c.click(*menu);
    EXPECT_EQ(log.lines, ngOnly(QStringLiteral("NG: ") + label));
}

INSTANTIATE_TEST_SUITE_P(Items, EngineeringCommands, ::testing::ValuesIn(kCommands),
                         [](const auto& info) { return std::string(info.param.name); });

// Feeds each command the acknowledgement that is right for the other CPU, which has to end in a
// forced line. This catches a command that accepts either byte or ignores the CPU setting.
TEST_F(EngineeringMenuTest, RefusedAcksFollowTheCpuOfTheSettings) {
    struct Case {
        std::int32_t cpu;
        std::function<void(MenuSession&)> click;
        std::uint8_t otherCpusAck;
    };
    // On an RX231 the device selection wants 0x46 and the ID check 0x06; elsewhere 0x06 and 0x26.
    for (const Case& c : {Case{kRx231, [](MenuSession& m) { m.Run("MnDeviceSelect"); }, 0x06},
                          Case{kRx63T, [](MenuSession& m) { m.Run("MnDeviceSelect"); }, 0x46},
                          Case{kRx231, [](MenuSession& m) { m.Run("MnRX210_IDCheck"); }, 0x26},
                          Case{kRx63T, [](MenuSession& m) { m.Run("MnRX210_IDCheck"); }, 0x06}}) {
        // The CPU is part of the configuration given to the controller, so a change of CPU takes a
        // new controller. It also empties the log.
        build(c.cpu);
        device->replyNext({c.otherCpusAck});
        c.click(*menu);
        // Must hold before `lines[0]` is read.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.lines[0].forced) << log.lines[0].text.toStdString();
    }
}

TEST_F(EngineeringMenuTest, BitRateMatchingReopensThePortAt19200) {
    // Port 3 and 115200 differ from the COM1 that `build` opened and from the 19200 expected
    // below. The later checks can pass only if the command reopens the port with the configured
    // number and sets the rate itself.
    cont->FlashWrConfig.Port = 3;
    cont->CommX1().setBaudRate(115200);
    // The first answer ends the run of 0x00 bytes after a single one, the command then sends 0x55,
    // and 0xE6 is the answer that makes it OK.
    device->replyNext({0x00});
    device->replyNext({0xE6});
    const int opensBefore = device->opens;
    menu->Run("MnBitRate");
    EXPECT_EQ(device->opens, opensBefore + 1);
    EXPECT_EQ(device->portName(), QStringLiteral("COM3"));
    EXPECT_EQ(device->baudRate(), 19200);
    EXPECT_EQ(device->writes, (std::vector<Bytes>{{0x00}, {0x55}}));
    EXPECT_EQ(log.lines, okWith(QStringLiteral("OK: ビットレート合わせ込み"), {}));

    // A boot program that never echoes gets its 30 bytes and a forced NG.
    resetRecords();
    // No reply is queued this time, so the command goes on sending 0x00 until its limit of 30 and
    // never gets to 0x55.
    menu->Run("MnBitRate");
    EXPECT_EQ(device->writes, std::vector<Bytes>(30, Bytes{0x00}));
    EXPECT_EQ(log.lines, ngOnly(QStringLiteral("NG: ビットレート合わせ込み")));
}

// ---- inquiries -----------------------------------------------------------------

struct Inquiry {
    const char* name;
    std::function<void(MenuSession&)> click;
    // The whole request: an inquiry is this one byte, without count or sum.
    std::uint8_t request;
    // For all the inquiries below this is the request plus 0x10, as in 0x4F and 0x5F.
    std::uint8_t replyCode;
    // Compared exactly, so a space at its end counts.
    const char* label;
};

// The space at the end is part of the logged text, here and in the clock mode inquiry.
const Inquiry kSupportDevice{"SupportDevice", [](MenuSession& m) { m.Run("MnSupportDevice"); },
                             0x20, 0x30, "サポートデバイス問い合わせ "};
const Inquiry kClockInfo{"ClockInfo", [](MenuSession& m) { m.Run("MnClockInfo"); }, 0x21, 0x31,
                         "クロックモード問い合わせ "};
const Inquiry kTeibai{"Teibai", [](MenuSession& m) { m.Run("MnTeibaiInfo"); }, 0x22, 0x32,
                      "逓倍比問い合わせ"};
const Inquiry kFrequency{"Frequency", [](MenuSession& m) { m.Run("MnGetClockInfo"); }, 0x23, 0x33,
                         "動作周波数問い合わせ"};
const Inquiry kBootArea{"BootArea", [](MenuSession& m) { m.Run("MnBootAreaInfo"); }, 0x24, 0x34,
                        "ユーザブート領域情報問い合わせ"};
const Inquiry kUserArea{"UserArea", [](MenuSession& m) { m.Run("MnUserAreaInfo"); }, 0x25, 0x35,
                        "ユーザ領域情報問い合わせ ユーザ領域の個数"};
// The same request as the user area's.
const Inquiry kEraseBlock{"EraseBlock", [](MenuSession& m) { m.Run("MnEraseBlockInfo"); }, 0x25,
                          0x35, "消去ブロック情報問い合わせ"};
// The two slashes are inside the string and belong to the logged text.
const Inquiry kWriteSize{"WriteSize", [](MenuSession& m) { m.Run("MnWriteSizeinfo"); }, 0x27, 0x37,
                         "// 書き込みサイズ問い合わせ"};
const Inquiry kDataAreaCheck{"DataAreaCheck", [](MenuSession& m) { m.Run("MnDataAreaChk"); }, 0x2A,
                             0x3A, "データ領域有無問い合わせ"};
const Inquiry kDataArea{"DataArea", [](MenuSession& m) { m.Run("MnDataAreaInfo"); }, 0x2B, 0x3B,
                        "データ領域情報問い合わせ"};
const Inquiry kBootStatus{"BootStatus", [](MenuSession& m) { m.Run("MnBootProgInfo"); }, 0x4F, 0x5F,
                          "ブートプログラムステータス問い合わせ"};
const Inquiry kUserBootSum{"UserBootSum", [](MenuSession& m) { m.Run("MnUserBootSumCheck"); }, 0x4A,
                           0x5A, "ユーザブート領域サムチェック"};
const Inquiry kUserAreaSum{"UserAreaSum", [](MenuSession& m) { m.Run("MnUserAreaSumCheck"); }, 0x4B,
                           0x5B, "ユーザ領域サムチェック"};
const Inquiry kDataSum{"DataSum", [](MenuSession& m) { m.Run("MnDataSumCheck"); }, 0x61, 0x71,
                       "データ領域チェックサム"};

// Holds pointers, so the loops below and the field cases use the same objects. An inquiry defined
// above is covered by the failure tests only once it is listed here.
const Inquiry* const kInquiries[] = {&kSupportDevice, &kClockInfo, &kTeibai,     &kFrequency,
                                     &kBootArea,      &kUserArea,  &kEraseBlock, &kWriteSize,
                                     &kDataAreaCheck, &kDataArea,  &kBootStatus, &kUserBootSum,
                                     &kUserAreaSum,   &kDataSum};

// Tries each kind of failure on each inquiry. The reply with the wrong code carries a correct sum,
// so the code alone must get it refused. In the last reply the sum is at fault: for code 0x30 the
// bytes 0x30, 0x01 and 0x05 make 0x36, which calls for 0xCA and not 0x00.
TEST_F(EngineeringMenuTest, InquiriesThatFailLogOnlyTheirForcedNgLine) {
    for (const Inquiry* q : kInquiries) {
        SCOPED_TRACE(q->name);
        const QString ng = QStringLiteral("NG: ") + QString::fromUtf8(q->label);
        for (const Bytes& reply : {Bytes{},                                   // silence
                                   sizedReply(q->request, {0x01, 0x02}),      // not the reply code
                                   Bytes{q->replyCode, 0x01, 0x05, 0x00}}) {  // wrong SUM
            // The session is kept between the replies, so this also shows that a failed inquiry
            // does not disturb the next.
            resetRecords();
            device->replyNext(reply);
            q->click(*menu);
            EXPECT_EQ(device->writes, std::vector<Bytes>{{q->request}});
            EXPECT_EQ(log.lines, ngOnly(ng));
        }
    }
}

// A count of 0 is a valid frame, for example 30 00 D0, so the inquiry succeeds. No field may be
// read from it, not even the leading count of devices or areas.
TEST_F(EngineeringMenuTest, AnEmptyReplyPrintsOnlyTheOkLine) {
    for (const Inquiry* q : kInquiries) {
        SCOPED_TRACE(q->name);
        resetRecords();
        device->replyNext(sizedReply(q->replyCode, {}));
        q->click(*menu);
        EXPECT_EQ(log.lines, okWith(QStringLiteral("OK: ") + QString::fromUtf8(q->label), {}));
    }
}

struct FieldCase {
    const char* name;
    const Inquiry* inquiry;
    // Without code, count and sum, which `sizedReply` adds.
    Bytes data;  // of the sized reply
    // What follows the OK line; empty when the reply is too short for its first field.
    QStringList lines;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

// Lets a case join counts and texts in the order in which they stand in the reply. The left side
// is a copy, so no operand is changed.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Leaves out the terminating zero, so the length is that of the visible text: "8a02RX231" gives 9
// bytes, the count written before it in the cases.
Bytes ascii(const char* text) {
    return Bytes(text, text + std::strlen(text));
}

// The cut replies fix what is still printed. The character count of a device covers the four
// characters of its code, so 5 leaves one for the name. A code cut short drops its record, but a
// cut name is printed as far as it goes. An area needs all 8 of its bytes: with 4 left, not even
// its separator line appears. Frequencies and the data area are handled value by value, so a
// minimum or a start address can stand alone. A sum of 3 bytes prints nothing, yet the inquiry
// still ends OK.
const FieldCase kFieldCases[] = {
    {"TwoDevices",
     &kSupportDevice,
     Bytes{2, 9} + ascii("8a02RX231") + Bytes{9} + ascii("7n05RX63T"),
     {"デバイス数: 2", "文字数: 9", "デバイスコード: 8a02", "品名: RX231", "文字数: 9",
      "デバイスコード: 7n05", "品名: RX63T"}},
    // Two records are printed whatever the count says, as far as the reply goes.
    {"TwoRecordsThoughTheCountSaysOne",
     &kSupportDevice,
     Bytes{1, 9} + ascii("8a02RX231") + Bytes{9} + ascii("7n05RX63T"),
     {"デバイス数: 1", "文字数: 9", "デバイスコード: 8a02", "品名: RX231", "文字数: 9",
      "デバイスコード: 7n05", "品名: RX63T"}},
    {"NoThirdRecord",
     &kSupportDevice,
     Bytes{3, 4} + ascii("8a02") + Bytes{5} + ascii("7n05X") + Bytes{9} + ascii("7505RX630"),
     {"デバイス数: 3", "文字数: 4", "デバイスコード: 8a02", "品名: ", "文字数: 5",
      "デバイスコード: 7n05", "品名: X"}},
    {"OneDeviceListed",
     &kSupportDevice,
     Bytes{1, 9} + ascii("8a02RX231"),
     {"デバイス数: 1", "文字数: 9", "デバイスコード: 8a02", "品名: RX231"}},
    {"NameCutAtTheReplyEnd",
     &kSupportDevice,
     Bytes{1, 12} + ascii("8a02RX2"),
     {"デバイス数: 1", "文字数: 12", "デバイスコード: 8a02", "品名: RX2"}},
    {"RecordCutInItsCode", &kSupportDevice, Bytes{1, 9} + ascii("8a"), {"デバイス数: 1"}},
    {"ClockMode", &kClockInfo, {0x03, 0x00}, {"クロックモード: 3"}},
    {"Ratios",
     &kTeibai,
     {2, 3, 1, 2, 200, 1, 8},
     {"クロック数: 2", "逓倍比種類: 3", "逓倍比: 1", "逓倍比: 2", "逓倍比: 200", "逓倍比種類: 1",
      "逓倍比: 8"}},
    {"RatiosCutShort",
     &kTeibai,
     {2, 4, 1, 2},
     {"クロック数: 2", "逓倍比種類: 4", "逓倍比: 1", "逓倍比: 2"}},
    // "###.00" has no required integer digit.
    {"Frequencies",
     &kFrequency,
     {2, 0x00, 0x05, 0x05, 0x4C, 0x00, 0x00, 0xFF, 0xFF},
     {"クロック数: 2", "最小周波数: .05MHz", "最大周波数: 13.56MHz", "最小周波数: .00MHz",
      "最大周波数: 655.35MHz"}},
    {"FrequenciesCutShort",
     &kFrequency,
     {2, 0x27, 0x10, 0x00},
     {"クロック数: 2", "最小周波数: 100.00MHz"}},
    {"BootArea",
     &kBootArea,
     {1, 0xFF, 0xFF, 0xC0, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
     {"領域数: 1", "1--------------------------", "領域先頭アドレス: 0xFFFFC000",
      "領域最終アドレス: 0xFFFFFFFF"}},
    {"TwoUserAreas",
     &kUserArea,
     {2, 0xFF, 0xFC, 0x00, 0x00, 0xFF, 0xFF, 0xBF, 0xFF, 0x00, 0x0a, 0xbc, 0xde, 0x00, 0x0F, 0xFF,
      0xFF},
     {"領域数: 2", "1--------------------------", "領域先頭アドレス: 0xFFFC0000",
      "領域最終アドレス: 0xFFFFBFFF", "2--------------------------", "領域先頭アドレス: 0x000ABCDE",
      "領域最終アドレス: 0x000FFFFF"}},
    {"AreaCutShort",
     &kEraseBlock,
     {2, 0xFF, 0xFC, 0x00, 0x00, 0xFF, 0xFF, 0xBF, 0xFF, 0x00, 0x0a, 0xbc, 0xde},
     {"領域数: 2", "1--------------------------", "領域先頭アドレス: 0xFFFC0000",
      "領域最終アドレス: 0xFFFFBFFF"}},
    {"WriteSize", &kWriteSize, {0x01, 0x00}, {"書き込みサイズ: 256"}},
    {"DataAreaPresent", &kDataAreaCheck, {0x21}, {"データ領域あり"}},
    {"DataAreaAbsent", &kDataAreaCheck, {0x01}, {"データ領域なし"}},
    {"DataArea",
     &kDataArea,
     {1, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x7F, 0xFF},
     {"領域数: 1", "データ領域先頭アドレス: 0x00100000", "データ領域最終アドレス: 0x00107FFF"}},
    {"DataAreaCutShort",
     &kDataArea,
     {1, 0x00, 0x10, 0x00, 0x00, 0x00},
     {"領域数: 1", "データ領域先頭アドレス: 0x00100000"}},
    {"StatusWaitingForCommands",
     &kBootStatus,
     {0x3F, 0x00},
     {"ステータス: 書き込み消去ホストコマンド待ち", "エラー: エラーなし"}},
    {"StatusUnlisted",
     &kBootStatus,
     {0x20, 0xFF},
     {"ステータス: ????", "エラー: ビットレート合わせ込み確認エラー"}},
    {"ErrorUnlisted", &kBootStatus, {0x11, 0x99}, {"ステータス: デバイス選択待ち", "エラー: ????"}},
    {"StatusWithoutError", &kBootStatus, {0x5F}, {"ステータス: 消去ブロック指定待ち"}},
    {"UserBootSum", &kUserBootSum, {0x00, 0x3f, 0xc0, 0x0a}, {"サムチェック: 0x003FC00A"}},
    {"UserAreaSum", &kUserAreaSum, {0xDE, 0xAD, 0xBE, 0xEF}, {"サムチェック: 0xDEADBEEF"}},
    {"DataSum", &kDataSum, {0x00, 0x00, 0x00, 0x01}, {"サムチェック: 0x00000001"}},
    {"SumCutShort", &kDataSum, {0x00, 0x00, 0x01}, {}},
};

class EngineeringInquiryFields : public EngineeringMenuTest,
                                 public ::testing::WithParamInterface<FieldCase> {};

// The outer count and sum always fit the data, even for a cut reply. The frame is therefore
// accepted, and what is tested is how the fields are read from it.
TEST_P(EngineeringInquiryFields, PrintTheFieldsTheReplyHolds) {
    const FieldCase& c = GetParam();
    device->replyNext(sizedReply(c.inquiry->replyCode, c.data));
    c.inquiry->click(*menu);
    EXPECT_EQ(device->writes, std::vector<Bytes>{{c.inquiry->request}});
    EXPECT_EQ(log.lines,
              okWith(QStringLiteral("OK: ") + QString::fromUtf8(c.inquiry->label), c.lines));
}

INSTANTIATE_TEST_SUITE_P(Replies, EngineeringInquiryFields, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The reply to this command is a single byte without code or sum, so the inquiry table cannot
// describe it and it has a test of its own.
TEST_F(EngineeringMenuTest, LockBitStatusPrintsTheByteAndTheLockState) {
    const Bytes request = withSum({0x71, 0x04, 0x01, 0xFE, 0xFF, 0xFF});
    struct Case {
        std::uint8_t status;
        QStringList lines;
    };
    // Only bit 0x40 decides the state. 0xBF has every other bit set and still counts as locked,
    // while 0xC6 contains the bit and counts as unlocked. The byte itself is printed in decimal.
    for (const Case& c : {Case{0x40, {"ステータス: 64", "アンロック状態"}},
                          Case{0x00, {"ステータス: 0", "ロック状態"}},
                          Case{0xBF, {"ステータス: 191", "ロック状態"}},
                          Case{0xC6, {"ステータス: 198", "アンロック状態"}}}) {
        resetRecords();
        device->replyNext({c.status});
        menu->Run("MnReadLockBitStatus");
        EXPECT_EQ(device->writes, std::vector<Bytes>{request});
        EXPECT_EQ(log.lines, okWith(QStringLiteral("OK: リードロックビットステータス"), c.lines));
    }

    resetRecords();
    // 0xF1 is the request code 0x71 with the top bit set, and marks an error response. It contains
    // bit 0x40 as well, so the command has to recognise it before it looks at the lock state. The
    // next byte is the error code.
    device->replyNext({0xF1, 0x2A});
    menu->Run("MnReadLockBitStatus");
    EXPECT_EQ(log.lines, ngOnly(QStringLiteral("NG: リードロックビットステータス")));
    // Compared as a whole list: the code is logged once and nothing else is.
    EXPECT_EQ(memo.lines, QStringList{QStringLiteral("エラーコード: 2A")});
}

// These items exist in the menu and report success without sending or logging anything. That is
// why a true result of `Run` alone does not show that the boot program was asked.
TEST_F(EngineeringMenuTest, ItemsWithoutACommandDoNothing) {
    for (const char* name : {"MnReadSts", "MnVer1", "MnErase", "MnClrSts", "MnSetProgMode",
                             "MnSetReStart", "MnCRC1"}) {
        EXPECT_TRUE(menu->Run(name)) << name;
    }
    EXPECT_TRUE(device->writes.empty());
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(memo.lines.isEmpty());
}

TEST_F(EngineeringMenuTest, AClickDuringAWaitIsIgnored) {
    // The second argument holds the reply back, so the command has to wait and pump messages,
    // which is when the click comes.
    device->replyNext(sizedReply(0x5B, {0x00, 0x00, 0x00, 0x10}), 200);
    // Calls `Run` on the same session while its first `Run` is still on the stack, as a second
    // menu click would.
    pump->click = [this] { menu->Run("MnEnLockBit"); };
    menu->Run("MnUserAreaSumCheck");
    EXPECT_FALSE(pump->click);  // the click did come during the wait
    // The frame of the clicked item, 0x7A, must not be here: sent in the middle of a wait, it
    // would mix two commands on one link.
    EXPECT_EQ(device->writes, std::vector<Bytes>{{0x4B}});
    EXPECT_EQ(log.lines, okWith(QStringLiteral("OK: ユーザ領域サムチェック"),
                                {QStringLiteral("サムチェック: 0x00000010")}));

    // Once the command is over, the next click runs.
    resetRecords();
    // Queued only now. The ignored click was dropped and not kept for later, so the 0x7A below
    // comes from this second call.
    device->replyNext({0x06});
    menu->Run("MnEnLockBit");
    EXPECT_EQ(device->writes, std::vector<Bytes>{{0x7A}});
}

// Hundredths always show two decimals, with a zero put in where needed: 5 is ".05". The whole part
// has no leading zero, so values under 100 start with the point. 65535 is the largest value the
// type can hold.
TEST(EngineeringFormat, HundredthsShowAsTheFrequencyFormatDoes) {
    struct Case {
        std::uint16_t hundredths;
        const char* text;
    };
    for (const Case& c : {Case{0, ".00"}, Case{5, ".05"}, Case{99, ".99"}, Case{100, "1.00"},
                          Case{1356, "13.56"}, Case{10000, "100.00"}, Case{65535, "655.35"}}) {
        EXPECT_EQ(nv7::FormatHundredths(c.hundredths), QString::fromUtf8(c.text));
    }
}

}  // namespace
