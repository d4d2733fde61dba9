// The main paths on every kind of line a real adapter makes: bytes at the
// wire rate, in bursts after a latency timer, split at random points.
#include <gtest/gtest.h>

#include "flows/HiddenMenu.h"
#include "support/UpdateFixture.h"

namespace {

using nv7sim::Cpu;
using nv7sim::LineShape;
using nv7test::RwSetup;
using nv7test::SimulatedRw;

// The name ends up as the test's suffix, so it has to be unique in the list and made of letters,
// digits or underscores, as googletest demands. It is a bare pointer, which the string literals in
// the list outlive.
struct LineCase {
    const char* name;
    LineShape line;
};

// Googletest finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

RwSetup onLine(const LineShape& line, bool interfaceBoard = false, std::uint32_t speed = 19200,
               std::vector<std::string> faults = {}) {
    RwSetup setup;
    setup.interfaceBoard = interfaceBoard;
    setup.rwSpeed = speed;
    setup.faults = std::move(faults);
    setup.line = line;
    return setup;
}

class LogLines : public nv7::LogWriter {
  public:
    // Drops the flag and keeps the text, so checks on the log see words and order alone.
    void WriteLog(const QString& text, bool) override { lines << text; }
    QStringList lines;
};

class OnEveryLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(OnEveryLine, TheSearchFindsTheRwAtEachSpeedAndReadsItsRepliesWhole) {
    for (std::uint32_t speed : {9600u, 19200u, 38400u, 115200u}) {
        // A new R/W for each speed, so a search cannot profit from a link the previous one left
        // open.
        SimulatedRw rw(onLine(GetParam().line, false, speed));
        ASSERT_TRUE(rw.SearchAndEvaluate()) << speed << "\n" << rw.memo.all().toStdString();
        EXPECT_TRUE(rw.cont->LinkReady) << speed;
        EXPECT_EQ(rw.display.FlashWrConfig.BaudRate, static_cast<std::int32_t>(speed));
        EXPECT_TRUE(rw.memo.lines.contains(QStringLiteral("ROM Version : OLD-1.000")))
            << speed << "\n"
            << rw.memo.all().toStdString();
        EXPECT_TRUE(rw.memo.lines.contains(QStringLiteral("Module : K505     "))) << speed;
    }
}

TEST_P(OnEveryLine, ANormalUpdateEndsOkWithTheImageInTheFlash) {
    SimulatedRw rw(onLine(GetParam().line, false, 38400));
    ASSERT_TRUE(rw.SearchAndEvaluate()) << rw.memo.all().toStdString();
    // The log of the search has to go first, since the comparison after the run takes the whole
    // list, line by line and in order.
    rw.memo.clear();
    EXPECT_TRUE(rw.Sequence().RunUpdate()) << rw.memo.all().toStdString();
    EXPECT_EQ(rw.memo.lines, nv7test::goodNormalRunLog(QStringLiteral("NEW-2.000")));
    EXPECT_TRUE(rw.FlashHoldsImage());
    EXPECT_EQ(rw.device->linkSpeed(), 38400u);
}

TEST_P(OnEveryLine, ARewriteFinishesAFailedWriteWithAndWithoutABoard) {
    for (bool board : {false, true}) {
        SimulatedRw rw(onLine(GetParam().line, board, 19200, {"error:boot-50:100:53"}));
        ASSERT_TRUE(rw.SearchAndEvaluate()) << rw.memo.all().toStdString();
        EXPECT_FALSE(rw.Sequence().RunUpdate());
        EXPECT_FALSE(rw.FlashHoldsImage());
        // The failed run must leave the flash without the image; then the power cycle and
        // PrepareRewrite, in this order, give the second RunUpdate a rewrite to finish.
        rw.device->powerCycle(rw.clock.now());
        rw.memo.clear();
        rw.PrepareRewrite();
        // The same path runs with and without a board, so IfbFound has to follow the setup and not
        // just be true.
        EXPECT_EQ(rw.display.IfbFound, board) << rw.memo.all().toStdString();
        ASSERT_TRUE(rw.cont->LinkReady);
        EXPECT_TRUE(rw.Sequence().RunUpdate()) << board << "\n" << rw.memo.all().toStdString();
        EXPECT_TRUE(rw.FlashHoldsImage()) << board;
    }
}

TEST_P(OnEveryLine, TheMaintenanceCommandsReadAndWriteTheRw) {
    SimulatedRw rw(onLine(GetParam().line));
    ASSERT_TRUE(rw.SearchAndEvaluate());
    LogLines log;
    nv7::MenuSession items(nv7::SettingsMenuItems(), *rw.cont, log);
    items.Run("Open1");
    items.Run("Rom1");
    items.Run("MnGetPower");
    items.Run("MngetInitData");
    items.Run("mnSetFactInit");
    const QString all = log.lines.join(QLatin1Char('\n'));
    // The string list compares whole lines, so " : OK" needs a line of exactly those five
    // characters; the endings of the other entries do not satisfy it.
    for (const char* line : {"Open COM1 : OK", "ROM Verision : OLD-1.000", "Set PowerRef : OK",
                             "EEPROM_FACTALLDATA : OK", " : OK"}) {
        EXPECT_TRUE(log.lines.contains(QLatin1String(line))) << line << "\n" << all.toStdString();
    }
    // This searches the joined text, so a ": NG" inside a longer line counts too.
    EXPECT_FALSE(all.contains(QStringLiteral(": NG"))) << all.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lines, OnEveryLine,
                         ::testing::Values(LineCase{"WireRate", LineShape{}},
                                           LineCase{"Latency1Jitter", LineShape{1, 62, true, 7}},
                                           LineCase{"Latency16", LineShape{16, 62, false, 1}},
                                           LineCase{"Latency16SmallBursts",
                                                    LineShape{16, 3, false, 1}},
                                           LineCase{"Jitter", LineShape{0, 62, true, 11}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
