// What the operator sees of an operation's progress: the status bar's block
// count and time left, the result window's place beside the main window,
// the search's per-speed text, and the update commands' enabled state.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QTest>
#include <algorithm>
#include <vector>

#include "GuiTestSupport.h"
#include "dialogs/ConfirmDlg.h"
#include "dialogs/Guage1.h"
#include "flows/BlockProgress.h"

namespace {

using nv7::BlockProgress;

struct RemainingCase {
    std::uint64_t ms;
    const char* text;
};

class RemainingTextTest : public ::testing::TestWithParam<RemainingCase> {};

TEST_P(RemainingTextTest, WholeSecondsRoundedUp) {
    EXPECT_EQ(BlockProgress::RemainingText(GetParam().ms), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Table, RemainingTextTest,
                         ::testing::Values(RemainingCase{0, "約0秒"}, RemainingCase{1, "約1秒"},
                                           RemainingCase{59000, "約59秒"},
                                           RemainingCase{59001, "約1分0秒"},
                                           RemainingCase{70000, "約1分10秒"},
                                           RemainingCase{3600000, "約60分0秒"}));

// One report of a phase: done of total at a time, and the line it gives.
struct Report {
    const char* phase;
    std::uint64_t done;
    std::uint64_t total;
    std::uint32_t at;
    const char* line;
};

struct ProgressCase {
    const char* name;
    std::vector<Report> reports;
};

class BlockProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(BlockProgressTest, LinesInTurn) {
    BlockProgress progress;
    for (const Report& r : GetParam().reports) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(progress.Update(QString::fromUtf8(r.phase), r.done, r.total, r.at),
                  QString::fromUtf8(r.line));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlockProgressTest,
    ::testing::Values(
        // 120 blocks in 24 s leave 328 blocks: 65.6 s.
        ProgressCase{"RateSoFar",
                     {{"ライト中", 0, 448, 1000, ""},
                      {"ライト中", 1, 448, 1200, "ライト中  1/448 ブロック"},
                      {"ライト中", 120, 448, 25000, "ライト中  120/448 ブロック  残り 約1分6秒"},
                      {"ライト中", 448, 448, 90000, "ライト中  448/448 ブロック"}}},
        // Blocks in plenty but too little time, then time but too few blocks.
        ProgressCase{"TooLittleKnown",
                     {{"イレース中", 0, 100, 0, ""},
                      {"イレース中", 50, 100, 1999, "イレース中  50/100 ブロック"},
                      {"イレース中", 50, 100, 2000, "イレース中  50/100 ブロック  残り 約2秒"}}},
        ProgressCase{"FewBlocksSlowly",
                     {{"ライト中", 0, 10, 0, ""},
                      {"ライト中", 2, 10, 60000, "ライト中  2/10 ブロック"},
                      {"ライト中", 3, 10, 60000, "ライト中  3/10 ブロック  残り 約2分20秒"}}},
        // A new phase measures from its own start, not from the last one's.
        ProgressCase{"NewPhaseStartsAgain",
                     {{"イレース中", 0, 30, 0, ""},
                      {"イレース中", 30, 30, 60000, "イレース中  30/30 ブロック"},
                      {"ライト中", 10, 448, 61000, "ライト中  10/448 ブロック"},
                      {"ライト中", 20, 448, 63000, "ライト中  20/448 ブロック  残り 約1分26秒"}}},
        // The tick count wraps at 2^32 in the middle of a phase.
        ProgressCase{"TickCountWraps",
                     {{"ライト中", 0, 40, 0xFFFFF000u, ""},
                      {"ライト中", 20, 40, 0x00001000u, "ライト中  20/40 ブロック  残り 約9秒"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Blank blocks are skipped without a word on the line, so the time left must
// come from the blocks that are written: here 240 of 960 hold data, and the
// first 101 blocks all did.
TEST(BlockProgressTest, BlankBlocksCostNoTime) {
    BlockProgress progress;
    EXPECT_EQ(progress.Update(QStringLiteral("ライト中"), 1, 960, 1000, 1, 240),
              QStringLiteral("ライト中  1/960 ブロック"));
    // 100 written blocks in 10 s leave 139 of them: 13.9 s, not the 85.9 s
    // that the 859 blocks left in all would give.
    EXPECT_EQ(progress.Update(QStringLiteral("ライト中"), 101, 960, 11000, 101, 240),
              QStringLiteral("ライト中  101/960 ブロック  残り 約14秒"));
    // Past the last written block only blank ones are left: no estimate.
    EXPECT_EQ(progress.Update(QStringLiteral("ライト中"), 700, 960, 26000, 240, 240),
              QStringLiteral("ライト中  700/960 ブロック"));
}

struct PlaceCase {
    const char* name;
    QRect owner;
    QRect available;
    QPoint expected;
    bool clearOfOwner;
};

class ResultWindowPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ResultWindowPlaceTest, BesideTheOwnerAndOnScreen) {
    const PlaceCase& c = GetParam();
    const QSize size(440, 260);
    const QPoint at = nv7::ResultWindowPosition(c.owner, size, c.available);
    EXPECT_EQ(at, c.expected);
    const QRect placed(at, size);
    EXPECT_TRUE(c.available.contains(placed)) << placed.x() << "," << placed.y();
    EXPECT_EQ(!placed.intersects(c.owner), c.clearOfOwner);
}

const QRect kScreen(0, 0, 1280, 1024);
const QRect kBelowPanel(0, 0, 1280, 994);  // a panel along the bottom edge

INSTANTIATE_TEST_SUITE_P(
    Table, ResultWindowPlaceTest,
    ::testing::Values(
        PlaceCase{"Below", QRect(100, 100, 500, 340), kScreen, QPoint(100, 440), true},
        PlaceCase{"BelowPulledOntoScreen", QRect(1000, 100, 500, 340), kScreen, QPoint(840, 440),
                  true},
        PlaceCase{"RightWhenBelowIsShort", QRect(100, 700, 500, 340), kBelowPanel, QPoint(600, 700),
                  true},
        PlaceCase{"LeftWhenRightIsShort", QRect(800, 700, 480, 300), kScreen, QPoint(360, 700),
                  true},
        PlaceCase{"AboveWhenNeitherSide", QRect(0, 700, 1280, 300), kScreen, QPoint(0, 440), true},
        PlaceCase{"BottomWhenNothingFits", QRect(0, 0, 1280, 1024), kScreen, QPoint(0, 764), false},
        PlaceCase{"OffsetScreen", QRect(1400, 50, 500, 340), QRect(1280, 24, 1280, 1000),
                  QPoint(1400, 390), true}),
    [](const auto& info) { return std::string(info.param.name); });

// The design disables ファーム(E) after a failed update and after a good one
// in re-write mode; a disabled title alone still opened onto a greyed item.
TEST(FirmwareMenuTest, DisabledMenuDoesNotOpen) {
    nv7test::TestWindow test;
    nv7::TRXProgAppForm& form = *test.form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect title = form.menuBar()->actionGeometry(form.MnFarm->menuAction());

    form.setUpdateCommandsEnabled(false);
    EXPECT_FALSE(form.MnFarm->isEnabled());
    QTest::mouseClick(form.menuBar(), Qt::LeftButton, {}, title.center());
    EXPECT_FALSE(form.MnFarm->isVisible());

    form.setUpdateCommandsEnabled(true);
    EXPECT_TRUE(form.MnFarm->isEnabled());
    QTest::mouseClick(form.menuBar(), Qt::LeftButton, {}, title.center());
    EXPECT_TRUE(form.MnFarm->isVisible());
    form.MnFarm->hide();
}

// A pump that notes the search window's text each time it runs.
class NotingPump : public nv7::MessagePump {
  public:
    explicit NotingPump(std::vector<std::string>& events) : events_(events) {}
    void processMessages() override {
        if (form && form->SearchProgressWindow().Window())
            events_.push_back("pump " +
                              form->SearchProgressWindow().Window()->Label1->text().toStdString());
    }
    nv7::TRXProgAppForm* form = nullptr;

  private:
    std::vector<std::string>& events_;
};

// A clock that notes the settling sleeps (3 s after each port open); the
// short pauses of the reply waits pump on their own.
class NotingClock : public nv7::Clock {
  public:
    NotingClock(nv7::SimulatedClock& inner, std::vector<std::string>& events)
        : inner_(inner), events_(events) {}
    std::uint32_t tickCount() const override { return inner_.tickCount(); }
    void sleep(std::uint32_t ms) override {
        if (ms >= 3000)
            events_.push_back("sleep");
        inner_.sleep(ms);
    }

  private:
    nv7::SimulatedClock& inner_;
    std::vector<std::string>& events_;
};

// Each speed's text must be painted before the search sleeps on it; without
// a pump in between the window went on showing the header for 20 s.
TEST(SearchProgressTest, EachSpeedIsShownBeforeItsWait) {
    std::vector<std::string> events;
    nv7::SimulatedClock simulated;
    NotingClock clock(simulated, events);
    nv7::ScopedProcessClock scoped(clock);
    NotingPump pump(events);
    nv7::WindowServices services;
    services.port = std::make_unique<nv7test::ScriptedPort>(simulated);
    services.pump = &pump;
    services.accessSettings = nv7test::demoAccessSettings;
    services.startupSearch = false;
    nv7test::RecordingMessageBox box;
    services.messageBox = &box;
    nv7::TRXProgAppForm form(std::move(services));
    pump.form = &form;
    form.show();

    EXPECT_FALSE(form.Controller()->FindIfb(QStringLiteral("COM1"), true, true));

    // Before each settling sleep, the last pump showed that speed's text.
    std::vector<std::string> shownAtSleep;
    std::string lastPump;
    for (const std::string& e : events) {
        if (e == "sleep")
            shownAtSleep.push_back(lastPump);
        else
            lastPump = e;
    }
    ASSERT_GE(shownAtSleep.size(), 4u);
    for (const char* speed : {" 19.2kbps", "115.2kbps", " 38.4kbps", " 9600bps"}) {
        EXPECT_TRUE(std::any_of(shownAtSleep.begin(), shownAtSleep.end(),
                                [&](const std::string& s) { return s.find(speed) != s.npos; }))
            << speed;
    }
}

}  // namespace
