// What the operator sees of an operation's progress: the status bar's block
// count and time left, the result window's place beside the main window,
// the search's per-speed text, and the update commands' enabled state.
#include <gtest/gtest.h>

#include <QImage>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include "GuiTestSupport.h"
#include "dialogs/ConfirmDlg.h"
#include "dialogs/GaugeBar.h"
#include "dialogs/Guage1.h"
#include "flows/BlockProgress.h"
#include "flows/UpdateSequence.h"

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
        ProgressCase{
            "RateSoFar",
            {{"ライト中", 0, 448, 1000, ""},
             {"ライト中", 1, 448, 1200, "ライト中 0%  (1/448 ブロック)"},
             {"ライト中", 120, 448, 25000, "ライト中 26%  (120/448 ブロック)  残り 約1分6秒"},
             {"ライト中", 448, 448, 90000, "ライト中 100%  (448/448 ブロック)"}}},
        // Blocks in plenty but too little time, then time but too few blocks.
        ProgressCase{
            "TooLittleKnown",
            {{"イレース中", 0, 100, 0, ""},
             {"イレース中", 50, 100, 1999, "イレース中 50%  (50/100 ブロック)"},
             {"イレース中", 50, 100, 2000, "イレース中 50%  (50/100 ブロック)  残り 約2秒"}}},
        ProgressCase{"FewBlocksSlowly",
                     {{"ライト中", 0, 10, 0, ""},
                      {"ライト中", 2, 10, 60000, "ライト中 20%  (2/10 ブロック)"},
                      {"ライト中", 3, 10, 60000, "ライト中 30%  (3/10 ブロック)  残り 約2分20秒"}}},
        // A new phase measures from its own start, not from the last one's.
        ProgressCase{
            "NewPhaseStartsAgain",
            {{"イレース中", 0, 30, 0, ""},
             {"イレース中", 30, 30, 60000, "イレース中 100%  (30/30 ブロック)"},
             {"ライト中", 10, 448, 61000, "ライト中 2%  (10/448 ブロック)"},
             {"ライト中", 20, 448, 63000, "ライト中 4%  (20/448 ブロック)  残り 約1分26秒"}}},
        // The tick count wraps at 2^32 in the middle of a phase.
        ProgressCase{
            "TickCountWraps",
            {{"ライト中", 0, 40, 0xFFFFF000u, ""},
             {"ライト中", 20, 40, 0x00001000u, "ライト中 50%  (20/40 ブロック)  残り 約9秒"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Blank blocks are skipped without a word on the line, so the time left must
// come from the blocks that are written: here 240 of 960 hold data, and the
// first 101 blocks all did.
TEST(BlockProgressTest, BlankBlocksCostNoTime) {
    BlockProgress progress;
    EXPECT_EQ(progress.Update(QStringLiteral("ライト中"), 1, 960, 1000, 1, 240),
              QStringLiteral("ライト中 0%  (データ 1/240 ブロック)"));
    // 100 written blocks in 10 s leave 139 of them: 13.9 s, not the 85.9 s
    // that the 859 blocks left in all would give.
    EXPECT_EQ(progress.Update(QStringLiteral("ライト中"), 101, 960, 11000, 101, 240),
              QStringLiteral("ライト中 10%  (データ 101/240 ブロック)  残り 約14秒"));
    // Past the last written block only blank ones are left: no estimate.
    EXPECT_EQ(progress.Update(QStringLiteral("ライト中"), 700, 960, 26000, 240, 240),
              QStringLiteral("ライト中 72%  (データ 240/240 ブロック)"));
}

// The time left runs to the end of the update: the blocks still to come at
// the rate so far, a read-back verify's blocks, and the restore's own time.
TEST(BlockProgressTest, TheRestOfTheUpdateCounts) {
    BlockProgress progress;
    progress.SetRestOfUpdate(200, 12000);
    EXPECT_EQ(progress.Update(QStringLiteral("ライト中"), 1, 200, 1000),
              QStringLiteral("ライト中 0%  (1/200 ブロック)"));
    // 100 ms a block: 99 + 200 blocks, then 12 s.
    EXPECT_EQ(progress.Update(QStringLiteral("ライト中"), 101, 200, 11000),
              QStringLiteral("ライト中 50%  (101/200 ブロック)  残り 約42秒"));
    progress.Reset();
    EXPECT_EQ(progress.Update(QStringLiteral("ライト中"), 1, 200, 20000),
              QStringLiteral("ライト中 0%  (1/200 ブロック)"));
    EXPECT_EQ(progress.Update(QStringLiteral("ライト中"), 101, 200, 30000),
              QStringLiteral("ライト中 50%  (101/200 ブロック)  残り 約10秒"));
}

// The window counts the blocks it sends, not the addresses it passes, and
// adds the restore after the write; the gauge stays with the addresses.
TEST(WindowBlockCountTest, SentBlocksOfThoseWithDataAndTheWholeUpdatesTime) {
    nv7test::TestWindow test;
    nv7::TRXProgAppForm& form = *test.form;
    form.setStepTitle(QStringLiteral("ライト"));
    form.setGauge(0);
    form.setBlockProgress(10, 960, 1, 240);
    test.clock.advance(10000);
    form.setGauge(52);
    form.setBlockProgress(500, 960, 101, 240);
    // 100 ms a block for 139 blocks, then restart waits and reopen pauses.
    nv7::UpdateSettings settings;
    settings.ResWaitTime = form.ResWaitTime;
    const std::uint64_t left = 13900 + nv7::UpdateSequence::RestorePausesMs(settings);
    EXPECT_EQ(form.StatusBar->currentMessage(),
              QStringLiteral("ライト中 52%  (データ 101/240 ブロック)  残り ") +
                  BlockProgress::RemainingText(left));
    EXPECT_GE(nv7::UpdateSequence::RestorePausesMs(settings), 10000u);
    EXPECT_EQ(form.CGauge1->value(), 52);
}

// A write of ten blocks, four with data, four blank, two with data, as the
// controller reports it: the gauge over every block, the count over those
// with data. What the status bar says must read with the gauge at each step.
TEST(WindowBlockCountTest, TheStatusBarReadsWithTheGaugeThroughBlankBlocks) {
    nv7test::TestWindow test;
    nv7::TRXProgAppForm& form = *test.form;
    const bool data[] = {true, true, true, true, false, false, false, false, true, true};
    const std::uint64_t total = std::size(data);
    const std::uint64_t withData = std::count(std::begin(data), std::end(data), true);
    form.setStepTitle(QStringLiteral("ライト"));
    form.setGauge(0);
    form.setBlockProgress(0, 1, 0, 1);
    const QRegularExpression figures(
        QStringLiteral("^ライト中 (\\d+)%  \\(データ (\\d+)/(\\d+) ブロック\\)"));
    std::map<std::uint64_t, QString> shownAt;
    std::uint64_t sent = 0;
    for (std::uint64_t i = 0; i < total; ++i) {
        test.clock.advance(data[i] ? 1000 : 10);
        sent += data[i] ? 1 : 0;
        form.setGauge(static_cast<int>((i + 1) * 100 / total));
        form.setBlockProgress(i + 1, total, sent, withData);
        const QString message = form.StatusBar->currentMessage();
        const QRegularExpressionMatch match = figures.match(message);
        ASSERT_TRUE(match.hasMatch()) << message.toStdString();
        EXPECT_EQ(match.captured(1).toInt(), form.CGauge1->value()) << message.toStdString();
        EXPECT_EQ(match.captured(2).toULongLong(), sent);
        EXPECT_EQ(match.captured(3).toULongLong(), withData);
        shownAt[i + 1] = message.section(QStringLiteral("  残り"), 0, 0);
    }
    // The last block with data before the blank ones, the last blank one, the end.
    EXPECT_EQ(shownAt[4], QStringLiteral("ライト中 40%  (データ 4/6 ブロック)"));
    EXPECT_EQ(shownAt[8], QStringLiteral("ライト中 80%  (データ 4/6 ブロック)"));
    EXPECT_EQ(shownAt[10], QStringLiteral("ライト中 100%  (データ 6/6 ブロック)"));
}

struct GaugeTextCase {
    int value;
    bool lightOverFill;  // text pixels lighter than the fill on the filled part
    bool darkOverFace;   // text pixels darker than the face on the empty part
};

// The percentage reads over both parts of the gauge: light on the fill,
// dark on the face, also where the text straddles the edge between them.
TEST(GaugeTextTest, ReadsOverTheFilledAndTheEmptyPart) {
    nv7test::TestWindow test;
    EXPECT_NE(dynamic_cast<nv7::GaugeBar*>(test.form->CGauge1), nullptr);
    const GaugeTextCase cases[] = {{0, false, true}, {50, true, true}, {100, true, false}};
    for (const GaugeTextCase& c : cases) {
        SCOPED_TRACE(c.value);
        nv7::GaugeBar gauge;
        gauge.setRange(0, 100);
        gauge.resize(200, 22);
        gauge.setValue(c.value);
        QImage image(gauge.size(), QImage::Format_RGB32);
        gauge.render(&image);
        const int edge = gauge.filledWidth();
        EXPECT_EQ(edge, c.value * 2);
        int lightOnFill = 0;
        int darkOnFace = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (x < edge && pixel.lightness() > gauge.fillColor().lightness() + 60)
                    ++lightOnFill;
                if (x >= edge && pixel.lightness() < gauge.faceColor().lightness() - 60)
                    ++darkOnFace;
            }
        }
        EXPECT_EQ(lightOnFill > 0, c.lightOverFill) << lightOnFill;
        EXPECT_EQ(darkOnFace > 0, c.darkOverFace) << darkOnFace;
    }
}

// While erasing, the write has no pace of its own yet: the time left adds
// the line time of the blocks it will send (and read back), then the restore.
TEST(WindowBlockCountTest, TheEraseCountsTheWriteToComeAtTheLinesRate) {
    nv7test::TestWindow test;
    nv7::TRXProgAppForm& form = *test.form;
    nv7::TFlashWrRXCont& cont = *form.Controller();
    cont.InitRomImage();
    cont.RomImage.fill(0xFF);
    // Three blocks with data, one of them the last in the range.
    const std::size_t range = std::size_t{cont.RomEnd} - cont.RomStart + 1;
    for (const std::size_t offset : {std::size_t{0}, std::size_t{5 * 256 + 17}, range - 1}) {
        const std::uint8_t data = 0x12;
        cont.RomImage.seek(offset);
        cont.RomImage.write(&data, 1);
    }
    cont.RomImage.seek(77);
    EXPECT_EQ(cont.BlocksToWrite(false), 3u);
    EXPECT_EQ(cont.RomImage.position(), 77u);
    cont.FlashWrConfig.BPSspeed = 19200;

    form.setStepTitle(QStringLiteral("イレース"));
    form.setBlockProgress(1, 100, 1, 100);
    test.clock.advance(2000);
    form.setBlockProgress(51, 100, 51, 100);
    // 40 ms a block for 49 erase blocks, then 3 frames of 262 bytes at
    // 19200 bit/s written and read back, then the restore.
    nv7::UpdateSettings settings;
    settings.ResWaitTime = form.ResWaitTime;
    const std::uint64_t write = 3 * 262 * 10 * 1000 / 19200;
    EXPECT_EQ(nv7::BlockProgress::WriteLineMs(3, 19200), write);
    const std::uint64_t left = 1960 + 2 * write + nv7::UpdateSequence::RestorePausesMs(settings);
    EXPECT_EQ(form.StatusBar->currentMessage(),
              QStringLiteral("イレース中 51%  (51/100 ブロック)  残り ") +
                  BlockProgress::RemainingText(left));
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

struct PairCase {
    const char* name;
    QRect owner;
    QRect available;
    QPoint owner_at;
    QPoint result_at;
};

class ResultWindowPairTest : public ::testing::TestWithParam<PairCase> {};

// Neither window covers the other and both stay on the screen; the owner
// moves only when the result window does not fit beside it where it stands.
TEST_P(ResultWindowPairTest, NeitherCoversTheOther) {
    const PairCase& c = GetParam();
    const QSize size(440, 260);
    const nv7::ResultWindowPlace place = nv7::ResultWindowPlacement(c.owner, size, c.available);
    EXPECT_EQ(place.owner, c.owner_at);
    EXPECT_EQ(place.result, c.result_at);
    const QRect owner(place.owner, c.owner.size());
    const QRect result(place.result, size);
    EXPECT_FALSE(owner.intersects(result));
    EXPECT_TRUE(c.available.contains(owner));
    EXPECT_TRUE(c.available.contains(result));
}

const QRect kXga(0, 0, 1024, 768);
const QRect kXgaPanel(0, 27, 1024, 714);  // panels at the top and the bottom

INSTANTIATE_TEST_SUITE_P(
    Table, ResultWindowPairTest,
    ::testing::Values(PairCase{"StaysWhenBelowFits", QRect(100, 50, 500, 360), kXga,
                               QPoint(100, 50), QPoint(100, 410)},
                      PairCase{"CentredOwnerMovesUp", QRect(262, 204, 500, 360), kXga,
                               QPoint(262, 148), QPoint(262, 508)},
                      PairCase{"BetweenPanelsTheOwnerMovesUp", QRect(262, 204, 500, 360), kXgaPanel,
                               QPoint(262, 121), QPoint(262, 481)},
                      PairCase{"TallOwnerGoesLeft", QRect(300, 0, 500, 600), QRect(0, 0, 1024, 700),
                               QPoint(84, 0), QPoint(584, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// The real windows at their real sizes, the main window centred on a
// 1024×768 screen: the result window hides neither the gauge nor the status
// bar. On the test screen the window itself places them so.
TEST(ResultWindowPairTest, RealWindowsOnAnXgaScreenAndOnTheTestScreen) {
    nv7test::TestWindow test;
    nv7::TRXProgAppForm& form = *test.form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect available = form.screen()->availableGeometry();
    form.move(available.center() -
              QPoint(form.frameGeometry().width() / 2, form.frameGeometry().height() / 2));
    nv7::TConfirm1Dlg* result = form.CreateResultWindow(
        QStringLiteral("書込データ: 内蔵ファームウェア V1.0.9.00  CRC: 1234"));
    ASSERT_NE(result, nullptr);
    result->SetNote(QStringLiteral("書き込み中は、電源を切らないでください"));
    result->SetStatus(QStringLiteral("ライト中..."));

    const QRect owner = form.frameGeometry();
    const QRect shown = result->frameGeometry();
    EXPECT_FALSE(shown.intersects(owner))
        << "owner " << owner.y() << "+" << owner.height() << ", result " << shown.y();
    EXPECT_TRUE(available.contains(shown));
    for (QWidget* part :
         {static_cast<QWidget*>(form.CGauge1), static_cast<QWidget*>(form.StatusBar)}) {
        const QRect global(part->mapToGlobal(QPoint(0, 0)), part->size());
        EXPECT_FALSE(global.intersects(shown)) << part->objectName().toStdString();
    }

    const QRect xgaOwner(QPoint(262, 768 / 2 - owner.height() / 2), owner.size());
    const nv7::ResultWindowPlace xga = nv7::ResultWindowPlacement(xgaOwner, shown.size(), kXga);
    EXPECT_FALSE(QRect(xga.owner, owner.size()).intersects(QRect(xga.result, shown.size())));
    EXPECT_TRUE(kXga.contains(QRect(xga.result, shown.size())));
    EXPECT_TRUE(kXga.contains(QRect(xga.owner, owner.size())));
    result->OKBtn->setEnabled(true);
    result->close();
    delete result;
}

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
