// The hidden settings and engineering menus of the main window: each item,
// triggered as the menu would, reaches its handler, sends its frames on the
// window's controller and writes its lines through the window's log.
#include <gtest/gtest.h>

#include <QApplication>
#include <array>
#include <functional>
#include <memory>

#include "GuiTestSupport.h"
#include "boot/BootProtocol.h"
#include "link/RwFrame.h"
#include "sim/model/DeviceModel.h"
#include "support/SimLinkPort.h"

namespace {

using nv7::TRXProgAppForm;
using nv7test::Bytes;
using nv7test::TestWindow;

// Wraps data as a reply that the reader/writer accepted. Tests build a refusal the same way, but
// with 0x31 in place of the accepted code.
Bytes accepted(Bytes data) {
    return nv7::BuildRwFrame(nv7::kResponseAccepted, std::move(data));
}
// The smallest accepted reply the tests use, for commands of which only success matters.
Bytes rwAck() {
    return accepted({0x00});
}

using Eeprom = std::array<std::uint8_t, 124>;

// Byte i is base plus i modulo 256, so counting(0x20) runs from 0x20 to 0x9B. All 124 bytes
// differ, which makes a shifted or swapped byte visible.
Eeprom counting(std::uint8_t base) {
    Eeprom data{};
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(base + i);
    return data;
}

// The reply to an EEPROM read of 62 words from word 1: the echo, then the bytes.
Bytes eepromReply(const Eeprom& data) {
    // The count of 62 words matches the 124 bytes that follow. The echo carries the start word and
    // the count but not the area, so one reply fits a read of any area.
    Bytes payload{0x83, 0x01, 62};
    payload.insert(payload.end(), data.begin(), data.end());
    return accepted(payload);
}

// The request that eepromReply answers; here the area stands between the command byte and the
// start word.
Bytes eepromReadFrame(std::uint8_t area) {
    return nv7::BuildRwFrame(nv7::rwcode::Query, {0x83, area, 0x01, 62});
}

// A missing action fails the test but still returns null, so callers have to check the pointer
// before using it.
QAction* item(TRXProgAppForm& form, const char* name) {
    auto* action = form.findChild<QAction*>(QLatin1String(name));
    EXPECT_NE(action, nullptr) << name;
    return action;
}

// A window whose controller has its port open, as after Open.
class HiddenMenuTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so each one starts with its own window, an
    // empty log and port 1 open. The port number is why the log lines speak of COM1.
    HiddenMenuTest() { test_.form->Controller()->OpenPort(1); }

    void setDebugDisplay(bool on) { test_.form->Controller()->fDispDebugInfo = on; }
    // Triggering runs the connected handler before it returns, so the frames and log lines can be
    // checked right afterwards.
    void trigger(const char* name) {
        if (QAction* action = item(*test_.form, name))
            action->trigger();
    }

    TestWindow test_;
};

// ---- settings menu -----------------------------------------------------------------

struct MaintenanceCase {
    const char* name;
    // An empty list queues nothing, for items that send no frame, while a list holding one empty
    // entry queues one unanswered request.
    std::vector<Bytes> replies;  // one per frame sent; empty for silence
    std::vector<Bytes> frames;   // every frame the item sends
    QStringList lines;           // the log with the debug display off
};

void PrintTo(const MaintenanceCase& c, std::ostream* os) {
    *os << c.name;
}

// Both values travel low byte first: 245 becomes F5 00 and 260 becomes 04 01.
Bytes powerReply(unsigned power, unsigned ref) {
    return accepted({0x84, 0x00, std::uint8_t(power), std::uint8_t(power >> 8), std::uint8_t(ref),
                     std::uint8_t(ref >> 8), 0x00, 0x00});
}

// Two upper-case hex digits and a blank for each byte, the last one included, so the 124 bytes
// give a line of 372 characters. The trailing blank is part of the comparison.
QString dumpOf(const Eeprom& data) {
    QString text;
    for (std::uint8_t byte : data)
        text += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

// Items appear more than once to cover the accepted, refused and silent cases. A complete
// MnGetPower run sends three frames, each after the reply to the one before; when the first is
// refused, the other two must not be sent, so its last row lists a single frame.
const MaintenanceCase kMaintenanceCases[] = {
    {"Open1", {}, {}, {"Open COM1 : OK"}},
    {"Clsoe1", {}, {}, {"Clse COM Port"}},
    {"Rom1",
     {accepted({0x90, 'V', '1', '.', '2', '3', ' ', ' ', ' ', ' ', 0x00})},
     {nv7::BuildRwFrame(nv7::rwcode::Query, {0x90, 0x00})},
     {"ROM Verision : V1.23    "}},
    // No reply: the command's own time-out line shows only with the debug display.
    {"Rom1", {{}}, {nv7::BuildRwFrame(nv7::rwcode::Query, {0x90, 0x00})}, {}},
    {"MnInit", {rwAck()}, {nv7::BuildRwFrame(nv7::rwcode::Set, {0x71})}, {"TxInitEEPROM : OK"}},
    {"MnInit",
     {nv7::BuildRwFrame(0x31, {0x71})},
     {nv7::BuildRwFrame(nv7::rwcode::Set, {0x71})},
     {"TxInitEEPROM : NG"}},
    {"MngetInitData",
     {eepromReply(counting(0))},
     {eepromReadFrame(254)},
     {"EEPROM_FACTALLDATA : OK", dumpOf(counting(0))}},
    {"MngetInitData", {{}}, {eepromReadFrame(254)}, {"EEPROM_FACTALLDATA : NG"}},
    // REF POWER 199 is out of bounds and goes back as 250 (0x00FA).
    {"MnGetPower",
     {accepted({0x9E, 0x00}), powerReply(245, 199), rwAck()},
     {nv7::BuildRwFrame(nv7::rwcode::Set, {0x9E, 0x01}),
      nv7::BuildRwFrame(nv7::rwcode::Query, {0x84, 0x00}),
      nv7::BuildRwFrame(nv7::rwcode::Set, {0x83, 0xFF, 0x29, 0x01, 0xFA, 0x00})},
     {"Set PowerRef : OK"}},
    {"MnGetPower",
     {nv7::BuildRwFrame(0x31, {0x9E, 0x00})},
     {nv7::BuildRwFrame(nv7::rwcode::Set, {0x9E, 0x01})},
     {"Set PowerRef : NG"}},
};

class MaintenanceItemTest : public HiddenMenuTest,
                            public ::testing::WithParamInterface<MaintenanceCase> {};

TEST_P(MaintenanceItemTest, SendsItsFramesAndLogsItsLine) {
    const MaintenanceCase& c = GetParam();
    for (const Bytes& reply : c.replies)
        test_.port->replyNext(reply);
    // Anything written before the trigger is dropped, so the comparison covers the item's own
    // frames. It checks the whole list, and thus also the order and the absence of extra frames.
    test_.port->writes.clear();
    trigger(c.name);
    EXPECT_EQ(test_.port->writes, c.frames);
    EXPECT_EQ(test_.MemoLines(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Table, MaintenanceItemTest, ::testing::ValuesIn(kMaintenanceCases));

TEST_F(HiddenMenuTest, OpenUsesTheControllersPortAt19200AndSaysNgWhenItCannot) {
    // Starting from another speed makes the change visible; if the port already stood at 19200,
    // the check would pass even when the item set nothing.
    test_.port->setBaudRate(115200);
    trigger("Open1");
    EXPECT_EQ(test_.port->baudRate(), 19200);
    EXPECT_TRUE(test_.port->isOpen());
    trigger("Clsoe1");
    EXPECT_FALSE(test_.port->isOpen());
    test_.port->failOpen = true;
    trigger("Open1");
    EXPECT_EQ(test_.MemoLines(),
              (QStringList{"Open COM1 : OK", "Clse COM Port", "Open COM1 : NG"}));
    // OpenPort's own message box comes before the NG line.
    EXPECT_EQ(test_.messages.messages.size(), 1);
}

// One round is answered and one is met with silence. The log is not cleared in between, so it must
// hold the same OK line twice at the end.
TEST_F(HiddenMenuTest, BootModeItemSaysOkWhateverTheAnswer) {
    for (bool answered : {true, false}) {
        test_.port->writes.clear();
        if (answered)
            test_.port->replyNext(accepted({0x9B, 0x00}));
        else
            test_.port->silenceNext();
        trigger("Boot1");
        ASSERT_EQ(test_.port->writes.size(), 1u);
        // The third byte of the frame holds its code, here that of a set command.
        EXPECT_EQ(test_.port->writes[0][2], nv7::rwcode::Set);
    }
    EXPECT_EQ(test_.MemoLines(), (QStringList{"SetProgMode :  : OK", "SetProgMode :  : OK"}));
}

// The restore takes the window's scan-mode setting into its initialisation.
TEST_F(HiddenMenuTest, FactoryRestoreUsesTheWindowsScanModeAndLogsItsBareResult) {
    // Scan mode 0 sends the initialisation as 0x71 alone, and 1 adds a 0x01 byte. Both rounds run
    // on one window, so its log is cleared at the start of each.
    struct Case {
        int scanMode;
        Bytes initFrame;
    };
    for (const Case& c : {Case{0, nv7::BuildRwFrame(nv7::rwcode::Set, {0x71})},
                          Case{1, nv7::BuildRwFrame(nv7::rwcode::Set, {0x71, 0x01})}}) {
        test_.form->MnClearClick();
        test_.form->fInitScanMode = c.scanMode;
        const Eeprom data = counting(0x20);
        test_.port->writes.clear();
        // Replies are consumed in the order they are queued, so this loop spells out the sequence:
        // read, read, initialisation, read. That puts the initialisation at index 2 of the writes.
        // Five acknowledgements and two more reads follow, which makes 4 + 5 + 2 = 11 frames.
        for (int read = 0; read < 3; ++read) {
            test_.port->replyNext(eepromReply(data));
            if (read == 1)
                test_.port->replyNext(rwAck());  // the initialisation
        }
        for (int area = 0; area < 5; ++area)
            test_.port->replyNext(rwAck());
        test_.port->replyNext(eepromReply(data));
        test_.port->replyNext(eepromReply(data));
        trigger("mnSetFactInit");
        ASSERT_EQ(test_.port->writes.size(), 11u) << c.scanMode;
        EXPECT_EQ(test_.port->writes[2], c.initFrame) << c.scanMode;
        // The result line has no text before its colon, so the leading blank belongs to the
        // expected string.
        EXPECT_EQ(test_.MemoLines(), QStringList{" : OK"});
    }
    // A refused initialisation writes nothing and ends NG.
    test_.form->MnClearClick();
    // Called directly this time to get at the return value. The two reads and the refused
    // initialisation make three frames; a fourth would mean that the restore went on after the
    // refusal.
    test_.port->writes.clear();
    test_.port->replyNext(eepromReply(counting(1)));
    test_.port->replyNext(eepromReply(counting(2)));
    test_.port->replyNext(nv7::BuildRwFrame(0x31, {0x71}));
    EXPECT_FALSE(test_.form->RestoreFactoryData());
    EXPECT_EQ(test_.port->writes.size(), 3u);
}

TEST_F(HiddenMenuTest, PowerValuesShowWithTheDebugDisplay) {
    setDebugDisplay(true);
    test_.port->replyNext(accepted({0x9E, 0x00}));
    // A reference of 260 is within bounds and is written back unchanged, as 04 01, unlike the 199
    // in the table above, which is replaced by 250.
    test_.port->replyNext(powerReply(245, 260));
    test_.port->replyNext(rwAck());
    trigger("MnGetPower");
    const QStringList lines = test_.MemoLines();
    // The debug display adds further lines, so the values are looked up anywhere in the log, and
    // only the result line has a fixed place at the end.
    EXPECT_TRUE(lines.contains(QStringLiteral("POWER       : 245")));
    EXPECT_TRUE(lines.contains(QStringLiteral("REF POWER   : 260")));
    EXPECT_EQ(lines.last(), QStringLiteral("Set PowerRef : OK"));
    EXPECT_EQ(test_.port->writes.back(),
              nv7::BuildRwFrame(nv7::rwcode::Set, {0x83, 0xFF, 0x29, 0x01, 0x04, 0x01}));
}

// ---- engineering menu --------------------------------------------------------------

struct EngineeringCase {
    // The command byte alone does not identify an item: MnUserAreaInfo and MnEraseBlockInfo send
    // the same one, as do the two ID checks. The NG line tells most such pairs apart.
    const char* name;
    std::uint8_t command;  // the first byte the item sends
    const char* ngLine;
};

void PrintTo(const EngineeringCase& c, std::ostream* os) {
    *os << c.name;
}

// The lines are compared exactly, including the blank that ends some of them.
const EngineeringCase kEngineeringCases[] = {
    {"MnBitRate", nv7::kBootMatchByte, "NG: ビットレート合わせ込み"},
    {"MnSupportDevice", nv7::kBootSupportDeviceInquiry, "NG: サポートデバイス問い合わせ "},
    {"MnDeviceSelect", nv7::kBootDeviceSelect, "NG: デバイス選択"},
    {"MnClockInfo", nv7::kBootClockModeInquiry, "NG: クロックモード問い合わせ "},
    {"MnSelectClockMode", nv7::kBootClockModeSelect, "NG: クロックモード選択"},
    {"MnTeibaiInfo", nv7::kBootTeibaiInquiry, "NG: 逓倍比問い合わせ"},
    {"MnGetClockInfo", nv7::kBootFrequencyInquiry, "NG: 動作周波数問い合わせ"},
    {"MnBootAreaInfo", nv7::kBootUserBootAreaInquiry, "NG: ユーザブート領域情報問い合わせ"},
    {"MnUserAreaInfo", nv7::kBootUserAreaInquiry, "NG: ユーザ領域情報問い合わせ ユーザ領域の個数"},
    {"MnEraseBlockInfo", nv7::kBootUserAreaInquiry, "NG: 消去ブロック情報問い合わせ"},
    {"MnWriteSizeinfo", nv7::kBootWriteSizeInquiry, "NG: // 書き込みサイズ問い合わせ"},
    {"MnDataAreaChk", nv7::kBootDataAreaCheckInquiry, "NG: データ領域有無問い合わせ"},
    {"MnDataAreaInfo", nv7::kBootDataAreaInquiry, "NG: データ領域情報問い合わせ"},
    {"MnSelectBitRate", nv7::kBootNewBitRateSelect, "NG: 新ビットレート選択"},
    {"MnEraseStatusSet", nv7::kBootProgEraseTransition, "NG: 書き込み消去ステータス遷移"},
    {"MnBootProgInfo", nv7::kBootStatusInquiry, "NG: ブートプログラムステータス問い合わせ"},
    {"MnRX210_IDCheck", nv7::kBootIdCodeSend, "NG: ID コードチェック"},
    {"MnIDCheck", nv7::kBootIdCodeSend, "NG: ID コードチェック"},
    {"MnSelUserBootArea", nv7::kBootUserBootAreaSelect, "NG: ユーザブート領域書き込み選択"},
    {"MnSelUSerArea", nv7::kBootUserAreaSelect, "NG: ユーザ領域書き込み選択"},
    {"MnWrite256Bytes", 0x50, "NG: 256バイト書き込み"},
    {"MnSelErase", nv7::kBootEraseSelect, "NG: 消去選択"},
    {"MnBlockErase", nv7::kBootBlockErase, "NG: ブロック消去"},
    // The window's user-boot mode flag is always on: the user boot program's request.
    {"MnMemRead", nv7::kBootMemoryReadUserBoot, "NG: メモリリード"},
    {"MnUserBootSumCheck", nv7::kBootUserBootAreaSum, "NG: ユーザブート領域サムチェック"},
    {"MnUserAreaSumCheck", nv7::kBootUserAreaSum, "NG: ユーザ領域サムチェック"},
    {"MnDataSumCheck", nv7::kBootDataAreaSum, "NG: データ領域チェックサム"},
    {"MnUserBootBlankCheck", nv7::kBootUserBootAreaBlankCheck,
     "NG: ユーザブート領域ブランクチェック"},
    {"MnUserAreaBlankCheck", nv7::kBootUserAreaBlankCheck, "NG: ユーザ領域ブランクチェック"},
    {"MnReadLockBitStatus", nv7::kBootReadLockBitStatus, "NG: リードロックビットステータス"},
    {"MnProgLockBit", nv7::kBootLockBitProgram, "NG: ロックビットプログラム"},
    {"MnEnLockBit", nv7::kBootLockBitEnable, "NG: ロックビット有効"},
    {"MnDisaLockBit", nv7::kBootLockBitDisable, "NG: ロックビット無効"},
};

class EngineeringItemTest : public HiddenMenuTest,
                            public ::testing::WithParamInterface<EngineeringCase> {};

// Unanswered, every item sends its request and shows its NG line even with
// the debug display off.
TEST_P(EngineeringItemTest, SendsItsRequestAndShowsNgWhenUnanswered) {
    // No reply is queued, so the request goes unanswered and the item has to end by itself with
    // its NG line.
    const EngineeringCase& c = GetParam();
    test_.port->writes.clear();
    trigger(c.name);
    // front() on an empty list is undefined, so both checks have to stop the test before the first
    // byte is read.
    ASSERT_FALSE(test_.port->writes.empty());
    ASSERT_FALSE(test_.port->writes.front().empty());
    EXPECT_EQ(test_.port->writes.front().front(), c.command);
    EXPECT_EQ(test_.MemoLines(), QStringList{QString::fromUtf8(c.ngLine)});
}

INSTANTIATE_TEST_SUITE_P(Table, EngineeringItemTest, ::testing::ValuesIn(kEngineeringCases),
                         [](const auto& info) { return std::string(info.param.name); });

class IdleEngineeringItemTest : public HiddenMenuTest,
                                public ::testing::WithParamInterface<const char*> {};

// The debug display is switched on so that an empty log means something: with it off, an item
// could succeed and still show no line.
TEST_P(IdleEngineeringItemTest, SendsAndLogsNothing) {
    setDebugDisplay(true);
    test_.port->writes.clear();
    trigger(GetParam());
    EXPECT_TRUE(test_.port->writes.empty());
    EXPECT_TRUE(test_.MemoLines().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, IdleEngineeringItemTest,
                         ::testing::Values("MnReadSts", "MnVer1", "MnErase", "MnClrSts",
                                           "MnSetProgMode", "MnSetReStart", "MnCRC1"));

TEST_F(HiddenMenuTest, OkAndDataLinesShowOnlyWithTheDebugDisplay) {
    // The four bytes after the length 0x04 are the sum, most significant first, which the log
    // shows as 0x03FBFF01. The closing check byte is computed over the six bytes before it.
    const Bytes sumReply = [] {
        Bytes frame{0x5B, 0x04, 0x03, 0xFB, 0xFF, 0x01};
        frame.push_back(nv7::BootFrameSum(frame.data(), frame.size()));
        return frame;
    }();
    test_.port->replyNext(sumReply);
    trigger("MnUserAreaSumCheck");
    EXPECT_TRUE(test_.MemoLines().isEmpty());

    setDebugDisplay(true);
    // The first trigger used up its reply, so the same one is queued again. The log was still
    // empty, and the two lines therefore come from this second run alone.
    test_.port->replyNext(sumReply);
    trigger("MnUserAreaSumCheck");
    EXPECT_EQ(test_.MemoLines(),
              (QStringList{"OK: ユーザ領域サムチェック", "サムチェック: 0x03FBFF01"}));
}

// The new bit rate comes from the window's settings, not from the ratios the
// controller's boot set-up left in its copy; the port stays the controller's.
TEST_F(HiddenMenuTest, NewBitRateComesFromTheWindowsSettings) {
    // The window's ratios 8 and 4 differ from the controller's 2 and 1, and its port 7 from the
    // open port 1, so the frame and the final state show which side each value came from.
    TRXProgAppForm& form = *test_.form;
    nv7::TFlashWrRXCont& cont = *form.Controller();
    form.FlashWrConfig.BPSspeed = 38400;
    form.FlashWrConfig.freq = 12.5f;
    form.FlashWrConfig.teibai1 = 8;
    form.FlashWrConfig.teibai2 = 4;
    form.FlashWrConfig.Port = 7;
    cont.FlashWrConfig.teibai1 = 2;
    cont.FlashWrConfig.teibai2 = 1;
    setDebugDisplay(true);
    test_.port->replyNext({nv7::kBootAck});
    test_.port->replyNext({nv7::kBootAck});
    trigger("MnSelectBitRate");

    ASSERT_GE(test_.port->writes.size(), 1u);
    nv7::NewBitRateFields fields;
    // The frame carries scaled integers: 38400 is sent in hundreds as 384, and 12.5 as 1250
    // hundredths.
    fields.rate = 384;
    fields.frequency = 1250;
    fields.ratio1 = 8;
    fields.ratio2 = 4;
    const nv7::BootFrame expected = nv7::BuildNewBitRateFrame(fields);
    const Bytes expectedBytes(expected.data(), expected.data() + expected.size);
    EXPECT_EQ(test_.port->writes[0], expectedBytes);
    EXPECT_EQ(test_.MemoLines(), QStringList{"OK: 新ビットレート選択"});
    // The controller's copy now has the window's ratios, while its port is still the 1 it was
    // opened with.
    EXPECT_EQ(cont.FlashWrConfig.teibai1, 8);
    EXPECT_EQ(cont.FlashWrConfig.teibai2, 4);
    EXPECT_EQ(cont.FlashWrConfig.Port, 1);
}

// ---- a close while a command waits -------------------------------------------------

// Pumps the scripted port and, once, asks the window to close in the middle
// of a wait, as a close event taken while a command pumps messages would.
class ClosingPump : public nv7::MessagePump {
  public:
    void processMessages() override {
        port->processMessages();
        if (onPump) {
            // The action is taken out of the member before it runs, so a nested call of the pump
            // cannot start it twice. The member is cleared explicitly because a moved-from
            // function has no defined content.
            auto run = std::move(onPump);
            onPump = nullptr;
            run();
        }
    }
    // Not owned: the window's services take the port over, so the pump must not be used after the
    // window has destroyed it.
    nv7test::ScriptedPort* port = nullptr;
    std::function<void()> onPump;
};

class CloseDuringCommandTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CloseDuringCommandTest, TheCloseWaitsForTheCommandsEnd) {
    nv7::SimulatedClock clock{1000};
    nv7::ScopedProcessClock scopedClock{clock};
    nv7test::RecordingMessageBox messages;
    // The pump, the message box and the clock are declared before the window, so they outlive it;
    // the window keeps using them through pointers until it is destroyed.
    ClosingPump pump;
    auto port = std::make_unique<nv7test::ScriptedPort>(clock);
    pump.port = port.get();
    nv7::WindowServices services;
    services.port = std::move(port);
    services.messageBox = &messages;
    services.pump = &pump;
    services.accessSettings = nv7test::demoAccessSettings;
    services.startupSearch = false;
    TRXProgAppForm form(std::move(services));
    form.show();
    form.Controller()->OpenPort(1);
    // Starts as true so that the test also fails when the command does not pump at all and the
    // action below is not run.
    bool closedMeanwhile = true;
    pump.onPump = [&] {
        form.close();
        closedMeanwhile = form.Controller() == nullptr;
    };
    item(form, GetParam())->trigger();
    // The three stages are checked in turn: the controller exists during the wait, still exists
    // when the command has returned, and is gone once the event loop has delivered the postponed
    // close.
    EXPECT_FALSE(closedMeanwhile);
    EXPECT_NE(form.Controller(), nullptr);
    QApplication::processEvents();  // the close held back
    EXPECT_EQ(form.Controller(), nullptr);
    EXPECT_FALSE(form.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Table, CloseDuringCommandTest,
                         ::testing::Values("Rom1", "MnGetPower", "MnSupportDevice", "MnCmdCheck"));

// ---- the command check on the device model's boot program ----------------------------

TEST(CommandCheckOnTheModelTest, WalksAnRx231ToItsCommandStateWithTheWindowsLog) {
    nv7::SimulatedClock clock{100'000};
    nv7::ScopedProcessClock scopedClock{clock};
    nv7sim::DeviceConfig config;
    config.cpu = nv7sim::Cpu::RX231;
    config.bootModePin = true;
    nv7sim::DeviceModel device(config);
    auto port = std::make_unique<nv7test::SimLinkPort>(device, clock);
    // The pump binds to the port object before its owner is moved into the services. Moving the
    // unique_ptr leaves the object where it is, so the reference stays valid for as long as the
    // window keeps the port.
    nv7test::SimLinkPump pump(*port, clock);
    nv7test::RecordingMessageBox messages;
    nv7::WindowServices services;
    services.port = std::move(port);
    services.messageBox = &messages;
    services.pump = &pump;
    services.accessSettings = nv7test::demoAccessSettings;
    services.startupSearch = false;
    TRXProgAppForm form(std::move(services));

    // Unlike the fixture above, this test does not open a port before it triggers the item.
    item(form, "MnCmdCheck")->trigger();
    // The debug display is off: the walk succeeds without a line.
    EXPECT_TRUE(form.SPTMemo->toPlainText().isEmpty());
    // The state is read from the model itself, because the silent log cannot tell a completed walk
    // from one that did nothing.
    EXPECT_EQ(device.bootStatus(), std::optional<std::uint8_t>(0x3F));

    // The second item asks the same device for its status, so the lines it logs describe the state
    // in which the walk left the model.
    form.Controller()->fDispDebugInfo = true;
    item(form, "MnBootProgInfo")->trigger();
    EXPECT_EQ(form.SPTMemo->toPlainText(),
              QStringLiteral("OK: ブートプログラムステータス問い合わせ\n"
                             "ステータス: 書き込み消去ホストコマンド待ち\n"
                             "エラー: エラーなし"));
}

}  // namespace
