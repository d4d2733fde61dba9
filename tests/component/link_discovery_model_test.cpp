// The search for the R/W against the device model on the simulated clock.
#include <gtest/gtest.h>

#include "support/UpdateFixture.h"

namespace {

using nv7test::RwSetup;
using nv7test::SimulatedRw;

class RecordingProgress : public nv7::SearchProgress {
  public:
    void open(const QString&) override {}
    void setText(const QString& text) override { texts << text; }
    void close() override {}
    QStringList texts;
};

struct SpeedCase {
    std::uint32_t speed;
    QStringList onePortTexts;   // what the waiting window shows, in order
    QStringList allPortsTexts;  // the same for the search over every port
};

class DiscoveryOnModel : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(DiscoveryOnModel, BothSearchesFindTheRwAtItsSpeedInTheirOwnOrder) {
    const SpeedCase& c = GetParam();
    {
        SimulatedRw rw(RwSetup{nv7sim::Cpu::RX231, false, {}, c.speed});
        RecordingProgress progress;
        rw.cont->SetSearchProgress(&progress);
        ASSERT_TRUE(rw.cont->FindRwOnPort(QStringLiteral("COM1(sim)"), true, true));
        EXPECT_EQ(progress.texts, c.onePortTexts);
        EXPECT_EQ(rw.display.FlashWrConfig.BaudRate, static_cast<std::int32_t>(c.speed));
        EXPECT_EQ(rw.memo.lines.mid(rw.memo.lines.size() - 3),
                  (QStringList{QStringLiteral("Find NV7 R/W "), QStringLiteral("PORT   : 1"),
                               QStringLiteral("Speed  : %1").arg(c.speed)}));
        EXPECT_TRUE(rw.memo.lines.contains(QStringLiteral("ROM Version : OLD-1.000")));
    }
    {
        SimulatedRw rw(RwSetup{nv7sim::Cpu::RX231, false, {}, c.speed});
        rw.port->registerPort(QStringLiteral("COM3"));  // COM10 does not open
        RecordingProgress progress;
        rw.cont->SetSearchProgress(&progress);
        ASSERT_TRUE(
            rw.cont->FindRwOnPorts({QStringLiteral("COM10(a)"), QStringLiteral("COM3(b)")}));
        EXPECT_EQ(progress.texts, c.allPortsTexts);
        EXPECT_EQ(rw.box.messages.size(), 1);  // COM10 does not open: told once
        EXPECT_EQ(rw.display.FlashWrConfig.Port, 3);
        EXPECT_EQ(rw.display.FlashWrConfig.BaudRate, static_cast<std::int32_t>(c.speed));
    }
}

QStringList texts(int port, std::initializer_list<const char*> speeds) {
    QStringList list;
    for (const char* speed : speeds)
        list << QStringLiteral("Check PORT:%1%2").arg(port).arg(QLatin1String(speed));
    return list;
}

// COM10 does not open: its search ends at its first speed.
const QStringList kAllOnTen = texts(10, {" 9600bps"});

INSTANTIATE_TEST_SUITE_P(
    Speeds, DiscoveryOnModel,
    ::testing::Values(
        SpeedCase{19200, texts(1, {" 19.2kbps"}), kAllOnTen + texts(3, {" 9600bps", " 19.2kbps"})},
        SpeedCase{115200, texts(1, {" 19.2kbps", " 115.2kbps"}),
                  kAllOnTen + texts(3, {" 9600bps", " 19.2kbps", " 38.4kbps", " 115.2kbps"})},
        SpeedCase{38400, texts(1, {" 19.2kbps", " 115.2kbps", " 38.4kbps"}),
                  kAllOnTen + texts(3, {" 9600bps", " 19.2kbps", " 38.4kbps"})},
        SpeedCase{9600, texts(1, {" 19.2kbps", " 115.2kbps", " 38.4kbps", " 9600bps"}),
                  kAllOnTen + texts(3, {" 9600bps"})}));

TEST(DiscoveryVerdicts, UnsupportedModelIsRefusedWithItsMessage) {
    SimulatedRw rw(RwSetup{nv7sim::Cpu::RX231, false, {}, 19200, "K600     "});
    const bool found = rw.cont->FindRwOnPort(QStringLiteral("COM1"), true, false);
    ASSERT_TRUE(found);
    EXPECT_TRUE(rw.cont->EvaluateScan(found));
    EXPECT_FALSE(rw.cont->LinkReady);
    EXPECT_EQ(rw.box.messages,
              QStringList{QStringLiteral(
                  "対応外のR/Wモジュールです。お使いのRW対応のツールをお使いください。")});
    EXPECT_TRUE(rw.memo.lines.contains(QStringLiteral("Module : K600     ")));
}

// A R/W that answered the probe is there: a model reply that comes damaged
// is asked for again, and only when no answer can be taken does the operator
// read that the replies could not be read, never that the model is another.
struct ModelReplyCase {
    const char* name;
    std::vector<std::string> faults;
    bool ready;
    const char* message;  // the box's and LinkMessage's text; nullptr: none
    int diagnostics;      // "応答フレーム不一致" lines for the model query
};

class DiscoveryModelReply : public ::testing::TestWithParam<ModelReplyCase> {};

TEST_P(DiscoveryModelReply, ADamagedReplyIsAskedAgainAndNeverTakenForAnotherModel) {
    const ModelReplyCase& c = GetParam();
    SimulatedRw rw(RwSetup{nv7sim::Cpu::RX231, false, c.faults});
    rw.cont->fDispDebugInfo = false;
    const bool found = rw.cont->FindRwOnPort(QStringLiteral("COM1"), true, false);
    ASSERT_TRUE(found);
    EXPECT_TRUE(rw.cont->EvaluateScan(found));
    EXPECT_EQ(rw.cont->LinkReady, c.ready);
    const QStringList boxes = c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{};
    EXPECT_EQ(rw.box.messages, boxes);
    if (c.message) {
        EXPECT_TRUE(rw.memo.lines.contains(QString::fromUtf8(c.message)));
    }
    EXPECT_FALSE(rw.memo.all().contains(QStringLiteral("対応外"))) << rw.memo.all().toStdString();
    EXPECT_EQ(rw.memo.lines.contains(QStringLiteral("Module : K505     ")), c.ready);
    int diagnostics = 0;
    for (const QString& line : rw.memo.lines)
        diagnostics += line.startsWith(QStringLiteral("応答フレーム不一致")) &&
                       line.contains(QStringLiteral(": 02 00 30 0A 93 "));
    EXPECT_EQ(diagnostics, c.diagnostics) << rw.memo.all().toStdString();
}

const char kUnreadable[] = "R/Wの応答を読み取れませんでした。R/Wの接続、設定を確認してください。";

INSTANTIATE_TEST_SUITE_P(
    Table, DiscoveryModelReply,
    ::testing::Values(ModelReplyCase{"OneBadSum", {"badsum:rw-93"}, true, nullptr, 1},
                      ModelReplyCase{
                          "TwoBadSums", {"badsum:rw-93:1", "badsum:rw-93:2"}, true, nullptr, 2},
                      ModelReplyCase{"EveryReplyBadSum", {"badsum:rw-93:0"}, false, kUnreadable, 3},
                      ModelReplyCase{"EveryReplyCutShort", {"cut:rw-93:0"}, false, kUnreadable, 0},
                      ModelReplyCase{"NoReplyAtAll", {"noanswer:rw-93:0"}, false, kUnreadable, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiscoveryVerdicts, NothingFoundDisablesTheUpdateCommands) {
    // A R/W that never answers the operation-mode commands is not found.
    SimulatedRw silent(
        RwSetup{nv7sim::Cpu::RX231, false, {"noanswer:rw4F-00:0", "noanswer:rw4E-00:0"}});
    const bool found = silent.cont->FindRwOnPort(QStringLiteral("COM1"), true, false);
    EXPECT_FALSE(found);
    EXPECT_FALSE(silent.cont->EvaluateScan(found));
    EXPECT_FALSE(silent.cont->LinkReady);
    EXPECT_FALSE(silent.display.updateCommandsEnabled);
    EXPECT_EQ(silent.cont->FlashWrConfig.BaudRate, 9600);  // the last speed tried
    EXPECT_EQ(silent.display.FlashWrConfig.BaudRate, 19200);
    EXPECT_EQ(silent.memo.lines,
              (QStringList{QStringLiteral("R/Wモジュールが見つかりませんでした。"),
                           QStringLiteral("R/Wの接続を確認してください。")}));
}

TEST(DiscoveryVerdicts, RewriteModeLooksOnlyForABoard) {
    for (const bool board : {true, false}) {
        SimulatedRw rw(RwSetup{nv7sim::Cpu::RX231, board, {}});
        rw.PrepareRewrite();
        EXPECT_EQ(rw.display.IfbFound, board);
        EXPECT_TRUE(rw.cont->LinkReady);
        EXPECT_EQ(rw.memo.lines.contains(QStringLiteral("Find IFB ")), board);
        EXPECT_FALSE(rw.memo.lines.contains(QStringLiteral("Find NV7 R/W ")));
    }
}

// A R/W that sums its replies from the address byte instead of STX: every
// reply it gives is logged once, forced, with its bytes and the two sums, and
// counts as no answer; the search ends "not found", in bounded time.
TEST(DiscoveryOnModel, RepliesSummedAnotherWayAreLoggedOnceEachAndNotTaken) {
    RwSetup setup;
    setup.replySumFromAddress = true;
    SimulatedRw rw(setup);
    int replies = 0;
    rw.device->setTraceSink([&replies](const std::string& line) {
        replies += line.find(" D>H ") != std::string::npos ? 1 : 0;
    });
    rw.cont->fDispDebugInfo = false;
    const std::uint64_t start = rw.clock.now();

    EXPECT_FALSE(rw.SearchAndEvaluate());

    EXPECT_EQ(rw.cont->LinkMessage, QStringLiteral("R/Wモジュールが見つかりませんでした。"));
    EXPECT_LT(rw.clock.now() - start, 60'000u);
    const QString prefix =
        QStringLiteral("応答フレーム不一致: LEN どおりに揃っていますが SUM が違います（受信 ");
    QStringList diagnostics;
    for (const QString& line : rw.memo.lines) {
        if (line.startsWith(QStringLiteral("応答フレーム不一致")))
            diagnostics << line;
    }
    ASSERT_GT(replies, 0);
    EXPECT_EQ(diagnostics.size(), replies) << rw.memo.all().toStdString();
    // The mode query's reply as it came: SUM 0x45 where STX..ETX gives 0x47.
    const QString modeReply = prefix + QStringLiteral(
                                           "45、STX～ETX の和 47）。応答なしとして扱います: "
                                           "02 00 30 09 00 00 00 08 01 00 00 00 00 03 45 0D ");
    EXPECT_TRUE(diagnostics.contains(modeReply)) << rw.memo.all().toStdString();
    for (const QString& line : diagnostics)
        EXPECT_TRUE(line.startsWith(prefix)) << line.toStdString();
}

}  // namespace
