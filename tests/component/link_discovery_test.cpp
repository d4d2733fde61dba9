#include <gtest/gtest.h>

#include <memory>

#include "flows/UpdateUi.h"
#include "link/FlashWrRx1.h"
#include "link/RwFrame.h"
#include "support/FakeServices.h"

namespace {

using nv7::TFlashWrRXCont;
using nv7test::Bytes;

// A R/W that speaks only at one speed and on one port, with a model name.
struct FakeRw {
    QString port = QStringLiteral("COM7");
    std::int32_t speed = 38400;
    QByteArray model = QByteArray("K505     ", 9);
    bool interfaceBoard = false;

    Bytes answer(const QString& openPort, const Bytes& frame, std::int32_t baud) const {
        if (openPort != port || baud != speed || frame.size() < 6)
            return {};
        const std::uint8_t code = frame[2], sub = frame[4];
        auto reply = [](Bytes data) { return nv7::BuildRwFrame(0x30, std::move(data)); };
        auto text = [](std::uint8_t sub, const QByteArray& nine) {
            Bytes data{sub};
            data.insert(data.end(), nine.begin(), nine.begin() + 9);
            data.push_back(0x00);
            return data;
        };
        if (interfaceBoard) {
            return code == 0x45 && sub == 0x90 ? reply(text(0x90, "IFB-2.00 ")) : Bytes{};
        }
        if (code == 0x4F && sub == 0x00)
            return reply({0x00, 0x05, 0x06, 0x48, 0, 0, 0, 0, 0});
        if (code == 0x4E && sub == 0x00)
            return reply({0x00});
        if (code == 0x4F && sub == 0x90)
            return reply(text(0x90, "V2.01.000"));
        if (code == 0x4F && sub == 0x93)
            return reply(text(0x93, model));
        return {};
    }
};

class RecordingProgress : public nv7::SearchProgress {
  public:
    void open(const QString& header) override { events << QStringLiteral("open ") + header; }
    void setText(const QString& text) override {
        events << text;
        if (breakOffNext) {
            breakOffNext = false;
            throw nv7::UpdateBrokenOff{};  // as the operator's interrupt reaches a pump
        }
    }
    bool breakOffNext = false;
    void close() override { events << QStringLiteral("close"); }
    QStringList events;
};

class Discovery : public ::testing::Test {
  protected:
    Discovery() {
        auto port = std::make_unique<nv7test::ScriptedPort>(clock);
        device = port.get();
        device->responder = [this](const Bytes& written, std::int32_t baud) {
            return rw.answer(device->portName(), written, baud);
        };
        nv7::LinkServices services;
        services.port = std::move(port);
        services.pump = device;
        services.messageBox = &box;
        cont = std::make_unique<TFlashWrRXCont>(&display, &memo, nv7::TFlashWrConfig{},
                                                std::move(services));
        cont->SetSearchProgress(&progress);
    }

    nv7::SimulatedClock clock{10'000};
    nv7::ScopedProcessClock scopedClock{clock};
    nv7test::RecordingMemo memo;
    nv7test::RecordingMessageBox box;
    nv7test::RecordingDisplay display;
    RecordingProgress progress;
    FakeRw rw;
    nv7test::ScriptedPort* device = nullptr;
    std::unique_ptr<TFlashWrRXCont> cont;
};

TEST_F(Discovery, OnePortSearchFindsTheRwOnItsThirdSpeedAndCopiesTheRecordBack) {
    EXPECT_TRUE(cont->FindRwOnPort(QStringLiteral("COM7(USB Serial /dev/ttyUSB0)"), true, true));
    EXPECT_EQ(cont->FlashWrConfig.Port, 7);
    EXPECT_EQ(cont->FlashWrConfig.BaudRate, 38400);
    EXPECT_EQ(display.FlashWrConfig.Port, 7);
    EXPECT_EQ(display.FlashWrConfig.BaudRate, 38400);
    EXPECT_EQ(display.DousaParams.mode, 0x05);
    EXPECT_EQ(display.DousaParams.option, 0x48);
    EXPECT_TRUE(device->isOpen());
    // Debug display off: only the forced lines show.
    EXPECT_EQ(
        memo.lines,
        (QStringList{QStringLiteral("02 00 4F 02 90 00 03 E6 0D "),
                     QStringLiteral("ROM Version : V2.01.000"), QStringLiteral("Find NV7 R/W "),
                     QStringLiteral("PORT   : 7"), QStringLiteral("Speed  : 38400")}));
    EXPECT_EQ(progress.events,
              (QStringList{QStringLiteral("open ------- Check NV7 R/W ----------"),
                           QStringLiteral("Check PORT:7 19.2kbps"),
                           QStringLiteral("Check PORT:7 115.2kbps"),
                           QStringLiteral("Check PORT:7 38.4kbps"), QStringLiteral("close")}));
    EXPECT_EQ(display.statusTexts,
              (QStringList{QStringLiteral("------- Check NV7 R/W ----------"), QString()}));
    // The last operation-mode command set mode 0 without the save flag.
    EXPECT_EQ(device->writes[device->writes.size() - 2],
              nv7::BuildRwFrame(0x4E, {0x00, 0x00, 0x06, 0x48, 0x01, 0x00, 0x00}));
}

TEST_F(Discovery, ASilentPortCostsFourSpeedsAndLeavesTheMainRecordAlone) {
    rw.port = QStringLiteral("COM3");
    const std::uint64_t start = clock.now();
    EXPECT_FALSE(cont->FindRwOnPort(QStringLiteral("COM7"), true, false));
    // 3000 ms settle and two DousaModeGet and two DousaModeSet waits per speed.
    EXPECT_NEAR(static_cast<double>(clock.now() - start), 4 * 7000.0, 200.0);
    EXPECT_EQ(cont->FlashWrConfig.BaudRate, 9600);
    EXPECT_EQ(display.FlashWrConfig.BaudRate, 19200);
    EXPECT_TRUE(progress.events.isEmpty());
}

TEST_F(Discovery, SearchOverAllPortsTriesEachLineAtFourSpeeds) {
    rw.port = QStringLiteral("COM3");
    rw.speed = 38400;
    const QStringList lines{QStringLiteral("COM10(a)"), QStringLiteral("COM3(b)")};
    cont->fDispDebugInfo = true;
    EXPECT_TRUE(cont->FindRwOnPorts(lines));
    EXPECT_EQ(cont->FlashWrConfig.Port, 3);
    EXPECT_EQ(cont->FlashWrConfig.BaudRate, 38400);
    const QStringList texts = progress.events.filter(QStringLiteral("Check PORT"));
    EXPECT_EQ(
        texts,
        (QStringList{
            QStringLiteral("Check PORT:10 9600bps"), QStringLiteral("Check PORT:10 19.2kbps"),
            QStringLiteral("Check PORT:10 38.4kbps"), QStringLiteral("Check PORT:10 115.2kbps"),
            QStringLiteral("Check PORT:3 9600bps"), QStringLiteral("Check PORT:3 19.2kbps"),
            QStringLiteral("Check PORT:3 38.4kbps")}));
    EXPECT_TRUE(memo.lines.contains(QStringLiteral("Check PORT:10")));
}

// A port that cannot be opened is told once in a search and its search ends
// there: no other speed, no settle pause. The next search tells it again.
TEST_F(Discovery, APortThatCannotBeOpenedIsToldOnceAndItsSearchEndsAtOnce) {
    device->failOpen = true;
    std::uint64_t start = clock.now();
    EXPECT_FALSE(cont->FindRwOnPort(QStringLiteral("COM7(x)"), true, true));
    EXPECT_LT(clock.now() - start, 100u);
    EXPECT_EQ(device->opens, 1);
    EXPECT_EQ(progress.events.filter(QStringLiteral("Check PORT")),
              QStringList{QStringLiteral("Check PORT:7 19.2kbps")});
    ASSERT_EQ(box.messages.size(), 1);
    EXPECT_TRUE(box.messages[0].startsWith(QStringLiteral("COM7がオープン出来ません!!")));
    EXPECT_TRUE(cont->LastSearchMetOnlyClosedPorts());

    // Every port of an Auto Check search is tried, each told once.
    start = clock.now();
    EXPECT_FALSE(cont->FindRwOnPorts({QStringLiteral("COM7(a)"), QStringLiteral("COM8(b)")}));
    EXPECT_LT(clock.now() - start, 100u);
    ASSERT_EQ(box.messages.size(), 3);
    EXPECT_TRUE(box.messages[1].startsWith(QStringLiteral("COM7がオープン出来ません!!")));
    EXPECT_TRUE(box.messages[2].startsWith(QStringLiteral("COM8がオープン出来ません!!")));
    EXPECT_TRUE(cont->LastSearchMetOnlyClosedPorts());

    // Outside an operation each failed open is told.
    EXPECT_FALSE(cont->OpenPort(7));
    EXPECT_FALSE(cont->OpenPort(7));
    EXPECT_EQ(box.messages.size(), 5);
}

// A port that does not open costs an Auto Check search nothing: the R/W on
// the next port is found as soon as without it, and the one box is the bad
// port's.
TEST_F(Discovery, AnAutoCheckSearchGoesOnPastAPortThatCannotBeOpened) {
    rw.port = QStringLiteral("COM3");
    rw.speed = 38400;
    std::uint64_t start = clock.now();
    ASSERT_TRUE(cont->FindRwOnPorts({QStringLiteral("COM3(b)")}));
    const std::uint64_t alone = clock.now() - start;
    EXPECT_FALSE(cont->LastSearchMetOnlyClosedPorts());

    device->failOpenPorts = QStringList{QStringLiteral("COM7")};
    progress.events.clear();
    start = clock.now();
    EXPECT_TRUE(cont->FindRwOnPorts({QStringLiteral("COM7(a)"), QStringLiteral("COM3(b)")}));
    EXPECT_NEAR(static_cast<double>(clock.now() - start), static_cast<double>(alone), 100.0);
    EXPECT_EQ(cont->FlashWrConfig.Port, 3);
    EXPECT_EQ(cont->FlashWrConfig.BaudRate, 38400);
    EXPECT_EQ(progress.events.filter(QStringLiteral("Check PORT:7")),
              QStringList{QStringLiteral("Check PORT:7 9600bps")});
    ASSERT_EQ(box.messages.size(), 1);
    EXPECT_TRUE(box.messages[0].startsWith(QStringLiteral("COM7がオープン出来ません!!")));
    EXPECT_FALSE(cont->LastSearchMetOnlyClosedPorts());
}

// One operation tells a port that does not open once, a search inside it
// included; a port that was open in it and no longer opens has lost its
// line, and its box says so.
TEST_F(Discovery, AnOperationTellsEachPortOnceAndNamesALostLine) {
    ASSERT_TRUE(cont->OpenPort(7));
    {
        const TFlashWrRXCont::Operation operation(*cont);
        device->failOpenPorts = QStringList{QStringLiteral("COM7"), QStringLiteral("COM8")};
        EXPECT_FALSE(cont->OpenPort(7));
        EXPECT_FALSE(cont->OpenPort(8));
        EXPECT_FALSE(cont->FindRwOnPort(QStringLiteral("COM7(x)"), true, false));
        EXPECT_FALSE(cont->OpenPort(7));
        EXPECT_FALSE(cont->OpenPort(8));
        ASSERT_EQ(box.messages.size(), 2);
    }
    EXPECT_TRUE(box.messages[0].startsWith(QStringLiteral("COM7がオープン出来ません!!")));
    EXPECT_TRUE(box.messages[0].contains(QStringLiteral("COM7の回線が途中で切れました。")));
    EXPECT_TRUE(box.messages[1].startsWith(QStringLiteral("COM8がオープン出来ません!!")));
    EXPECT_FALSE(box.messages[1].contains(QStringLiteral("回線が途中で切れました")));
    // The next operation tells it again.
    {
        const TFlashWrRXCont::Operation operation(*cont);
        EXPECT_FALSE(cont->OpenPort(8));
        EXPECT_FALSE(cont->OpenPort(8));
    }
    EXPECT_EQ(box.messages.size(), 3);
}

// A search broken off by the operator still ends its operation: a port that
// does not open afterwards is told as before.
TEST_F(Discovery, ASearchBrokenOffLeavesNoOperationBehind) {
    progress.breakOffNext = true;
    EXPECT_THROW(cont->FindRwOnPort(QStringLiteral("COM7(x)"), true, true), nv7::UpdateBrokenOff);
    progress.breakOffNext = true;
    EXPECT_THROW(cont->FindRwOnPorts({QStringLiteral("COM7(x)")}), nv7::UpdateBrokenOff);
    device->failOpenPorts = QStringList{QStringLiteral("COM8")};
    for (int search = 0; search < 2; ++search)
        EXPECT_FALSE(cont->FindRwOnPort(QStringLiteral("COM8(x)"), true, false));
    EXPECT_EQ(box.messages.size(), 2) << "each search tells its port";
}

TEST_F(Discovery, ALineWithoutParenthesisIsTakenWholeAndABadNameFailsClearly) {
    rw.port = QStringLiteral("COM7");
    rw.speed = 19200;
    EXPECT_TRUE(cont->FindRwOnPort(QStringLiteral("COM7"), true, false));
    memo.clear();
    EXPECT_FALSE(cont->FindRwOnPort(QStringLiteral("/dev/ttyUSB0(x)"), true, true));
    EXPECT_TRUE(memo.all().contains(QStringLiteral("/dev/ttyUSB0")));
    EXPECT_EQ(progress.events.last(), QStringLiteral("close"));
    EXPECT_FALSE(cont->FindRwOnPorts({QStringLiteral("COMX(bad)")}));
}

TEST_F(Discovery, InterfaceBoardSearchUsesTheConfiguredPortWithoutParsing) {
    rw.interfaceBoard = true;
    rw.speed = 115200;
    cont->OpenPort(7);
    EXPECT_TRUE(cont->FindIfb(QString(), false, true));
    EXPECT_STREQ(cont->RomVersion.data(), "IFB-2.00 ");
    EXPECT_TRUE(memo.lines.contains(QStringLiteral("Find IFB ")));
    EXPECT_EQ(progress.events.first(), QStringLiteral("open ------- Check IFB ----------"));
}

struct ModelCase {
    QByteArray name;
    bool matches;
};

// Only the whole name is the supported model: an empty or cut-off one is
// another device or noise. Blanks or a zero byte may end it.
TEST_F(Discovery, CheckModelMatchesTheWholeNameOnly) {
    rw.speed = 19200;
    cont->OpenPort(7);
    cont->CommX1().setBaudRate(19200);
    const ModelCase cases[] = {
        {QByteArray("K505     ", 9), true},   {QByteArray("K505\0    ", 9), true},
        {QByteArray("\0        ", 9), false}, {QByteArray("K        ", 9), false},
        {QByteArray("K50\0     ", 9), false}, {QByteArray("         ", 9), false},
        {QByteArray(" K505    ", 9), false},  {QByteArray("K5050    ", 9), false},
        {QByteArray("K506     ", 9), false}};
    for (const ModelCase& c : cases) {
        rw.model = c.name;
        EXPECT_EQ(cont->CheckModel(false), c.matches) << c.name.toStdString();
    }
}

TEST_F(Discovery, EvaluateScanSetsTheLinkState) {
    // Found and supported.
    rw.speed = 19200;
    cont->OpenPort(7);
    EXPECT_TRUE(cont->EvaluateScan(true));
    EXPECT_TRUE(cont->LinkReady);
    EXPECT_TRUE(box.messages.isEmpty());
    EXPECT_EQ(memo.lines.last(), QStringLiteral("Module : K505     "));

    // Found, another model: the message box at once.
    rw.model = QByteArray("K600     ", 9);
    EXPECT_TRUE(cont->EvaluateScan(true));
    EXPECT_FALSE(cont->LinkReady);
    ASSERT_EQ(box.messages.size(), 1);
    EXPECT_EQ(
        box.messages[0],
        QStringLiteral("対応外のR/Wモジュールです。お使いのRW対応のツールをお使いください。"));

    // Not found: update commands off and two forced lines.
    memo.clear();
    EXPECT_FALSE(cont->EvaluateScan(false));
    EXPECT_FALSE(cont->LinkReady);
    EXPECT_FALSE(display.updateCommandsEnabled);
    EXPECT_EQ(memo.lines, (QStringList{QStringLiteral("R/Wモジュールが見つかりませんでした。"),
                                       QStringLiteral("R/Wの接続を確認してください。")}));

    // Re-write mode: ready whatever was found, and nothing is asked of the R/W.
    cont->ReWriteMode = true;
    device->writes.clear();
    EXPECT_TRUE(cont->EvaluateScan(false));
    EXPECT_TRUE(cont->LinkReady);
    EXPECT_TRUE(cont->LinkMessage.isEmpty());
    EXPECT_TRUE(device->writes.empty());
}

}  // namespace
