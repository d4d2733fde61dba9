// The station window's tile: what the operator reads from a distance and the
// buttons of one port.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTranslator>
#include <QVBoxLayout>
#include <memory>

#include "flows/UpdateSequence.h"
#include "station/StationTile.h"
#include "support/FakeServices.h"

namespace {

using nv7::StationTile;

// Shortens to the 34 characters "FTDI_FT232R_USB_UART_A50285BI-if00". The fit test gives this
// alias to its eight tiles, so it also sets how much width the alias label must have there.
const QString kById =
    QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");

// Reads the widget's own hide flag. isVisible() would be false for a child of a tile that is not
// on the screen, and several tests here never show theirs.
bool shown(const QWidget* widget) {
    return !widget->isHidden();
}

TEST(StationTileTest, HeaderNamesThePortItsAliasAndTheCounts) {
    StationTile tile(QStringLiteral("COM3"), kById);
    EXPECT_EQ(tile.PortName(), QStringLiteral("COM3"));
    EXPECT_EQ(tile.PortLabel->text(), QStringLiteral("COM3"));
    EXPECT_TRUE(tile.PortLabel->font().bold());
    // The tooltip is compared because it holds the whole shortened alias. The label's own text may
    // be a cut one when the tile is narrow, and the fit test takes a difference between the two as
    // a cut.
    EXPECT_EQ(tile.AliasLabel->toolTip(), QStringLiteral("FTDI_FT232R_USB_UART_A50285BI-if00"));
    EXPECT_EQ(tile.CountsLabel->text(), QStringLiteral("OK 0 / NG 0"));
    tile.SetCounts(12, 3);
    EXPECT_EQ(tile.CountsLabel->text(), QStringLiteral("OK 12 / NG 3"));

    // A port without an alias hides the label instead of leaving an empty one in the header.
    StationTile plain(QStringLiteral("COM4"), QString());
    EXPECT_FALSE(shown(plain.AliasLabel));
}

// The cuts are tied to their places. "usb-" goes only at the start of a by-id name, so
// "pci-WCH_CH382-port1" keeps its prefix, and "-port0" goes only at the very end, so "-port0-x"
// stays. Names outside the by-id folder, and the empty one, come back unchanged.
TEST(StationTileTest, ShortAliasDropsTheByIdFolderAndTheUsbPrefixOnly) {
    const struct {
        const char* alias;
        const char* shortened;
    } cases[] = {
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
         "FTDI_FT232R_USB_UART_A50285BI-if00"},
        // The second port of an adapter keeps its number.
        {"/dev/serial/by-id/usb-FTDI_Dual_RS232-HS-if01-port1", "FTDI_Dual_RS232-HS-if01-port1"},
        {"/dev/serial/by-id/usb-Prolific_USB-Serial_Controller-if00-port0-x",
         "Prolific_USB-Serial_Controller-if00-port0-x"},
        {"/dev/serial/by-id/pci-WCH_CH382-port1", "pci-WCH_CH382-port1"},
        // A CDC device has no port part.
        {"/dev/serial/by-id/usb-Renesas_RX_USB_Serial_0123-if00",
         "Renesas_RX_USB_Serial_0123-if00"},
        {"FT232R USB UART - /dev/ttyUSB0", "FT232R USB UART - /dev/ttyUSB0"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alias);
        EXPECT_EQ(StationTile::ShortAlias(QString::fromUtf8(c.alias)),
                  QString::fromUtf8(c.shortened));
    }
}

struct VerdictCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and consist of
    // letters and digits.
    const char* name;
    bool ok;
    const char* text;
    Qt::GlobalColor colour;
};

class StationTileVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

// Takes one tile through the life of a verdict: shown, marked as the previous one, cleared. The
// order matters, because the grey line of MarkVerdictPrevious is made from the verdict that
// ShowVerdict was given last.
TEST_P(StationTileVerdictTest, BigVerdictInTheResultWindowsColourAdviceOnlyForNg) {
    const VerdictCase& c = GetParam();
    StationTile tile(QStringLiteral("COM3"), QString());
    // A verdict before this one must not leave its lines behind.
    tile.ShowVerdict(false, QStringLiteral("前のユニット"), {QStringLiteral("前の助言")},
                     QStringLiteral("OLD"), QStringLiteral("OLD"));
    const QStringList advice = {QStringLiteral("R/Wの接続、設定を確認してください。"),
                                QStringLiteral("ソフトを終了し、R/Wの電源を入れ直してください。")};
    // The OK row passes the same failure title and advice as the NG row. Their labels must stay
    // hidden all the same, so the ok flag alone decides, not whether the texts are empty.
    tile.ShowVerdict(c.ok, QStringLiteral("ベリファイエラー"), advice, QStringLiteral("K505V1.00"),
                     QStringLiteral("K505V1.02"));

    EXPECT_EQ(tile.VerdictLabel->text(), QString::fromLatin1(c.text));
    EXPECT_EQ(tile.VerdictLabel->palette().color(QPalette::WindowText), QColor(c.colour));
    // pointSize() gives -1 for a font whose size was set in pixels, so this check also requires
    // the label's font to be set in points.
    EXPECT_GE(tile.VerdictLabel->font().pointSize(), 24);
    EXPECT_EQ(shown(tile.FailureLabel), !c.ok);
    EXPECT_EQ(shown(tile.AdviceLabel), !c.ok);
    if (!c.ok) {
        EXPECT_EQ(tile.FailureLabel->text(), QStringLiteral("ベリファイエラー"));
        EXPECT_TRUE(tile.AdviceLabel->wordWrap());
        // Looks for the lines one by one, which leaves the tile free in how it joins them.
        for (const QString& line : advice)
            EXPECT_TRUE(tile.AdviceLabel->text().contains(line)) << line.toStdString();
        EXPECT_FALSE(tile.AdviceLabel->text().contains(QStringLiteral("前の助言")));
    }
    // The version line is expected for an OK and an NG alike. Positions are compared instead of
    // the whole text: old version, arrow, new version, with any spacing or line break between
    // them.
    const QString version = tile.VersionLabel->text();
    EXPECT_TRUE(shown(tile.VersionLabel));
    EXPECT_LT(version.indexOf(QStringLiteral("K505V1.00")), version.indexOf(QStringLiteral("→")));
    EXPECT_LT(version.indexOf(QStringLiteral("→")), version.indexOf(QStringLiteral("K505V1.02")));

    // The next unit starts: no big verdict beside it, the last one in grey.
    tile.MarkVerdictPrevious();
    EXPECT_TRUE(tile.VerdictLabel->text().isEmpty());
    EXPECT_FALSE(shown(tile.AdviceLabel));
    // Holds for the OK row too, whose failure label was hidden until now: the same label carries
    // the "前回" line for both verdicts, and only an NG adds its failure title to it.
    EXPECT_TRUE(shown(tile.FailureLabel));
    EXPECT_EQ(tile.FailureLabel->text(),
              c.ok ? QStringLiteral("前回: OK") : QStringLiteral("前回: NG  ベリファイエラー"));

    // Clearing goes further than marking: the grey line goes away as well, and so do the versions.
    tile.ClearVerdict();
    EXPECT_TRUE(tile.VerdictLabel->text().isEmpty());
    EXPECT_FALSE(shown(tile.FailureLabel));
    EXPECT_FALSE(shown(tile.AdviceLabel));
    EXPECT_FALSE(shown(tile.VersionLabel));
}

INSTANTIATE_TEST_SUITE_P(Table, StationTileVerdictTest,
                         ::testing::Values(VerdictCase{"Ok", true, "OK", Qt::blue},
                                           VerdictCase{"Ng", false, "NG", Qt::red}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty string stands for a version that is not known. One known version keeps the line, with
// "?" in the other's place; with neither known the line is hidden, even though the call before had
// shown it.
TEST(StationTileTest, VersionLineMarksTheOneThatIsNotKnown) {
    StationTile tile(QStringLiteral("COM3"), QString());
    // An NG before the final query: the version after it is not known.
    tile.ShowVerdict(false, QStringLiteral("ライトエラー"), {}, QStringLiteral("K505V1.00"),
                     QString());
    EXPECT_EQ(tile.VersionLabel->text(), QStringLiteral("K505V1.00\n→ ?"));
    EXPECT_FALSE(shown(tile.AdviceLabel)) << "no advice given, no empty line";
    tile.ShowVerdict(false, QStringLiteral("R/Wが見つかりません"), {}, QString(), QString());
    EXPECT_FALSE(shown(tile.VersionLabel));
}

// The text is the block count, then two spaces and the caller's time left. With an empty time left
// the two spaces go too, so row two ends at "ブロック".
TEST(StationTileTest, ProgressShowsBlocksAndTimeLeftOnTheBar) {
    const struct {
        int done;
        int total;
        const char* timeLeft;
        const char* text;
        int value;
        // Equals the total except in the last row. A Qt progress bar with minimum and maximum both
        // 0 turns into the busy indicator, so a total of 0 must give a maximum of 1.
        int maximum;
    } cases[] = {
        {220, 427, "残り 約1分8秒", "220/427 ブロック  残り 約1分8秒", 220, 427},
        {0, 427, "", "0/427 ブロック", 0, 427},
        {427, 427, "残り 約0秒", "427/427 ブロック  残り 約0秒", 427, 427},
        // A caller's "%" is shown, not read as the bar's placeholder.
        {5, 10, "50% 残り", "5/10 ブロック  50% 残り", 5, 10},
        // No blocks known yet: an empty bar, never the busy indicator.
        {0, 0, "", "0/0 ブロック", 0, 1},
    };
    // One tile runs through the whole table, so a row must also replace the range and value of the
    // row before, as when 427 of 427 is followed by 5 of 10.
    StationTile tile(QStringLiteral("COM3"), QString());
    EXPECT_FALSE(shown(tile.ProgressBar));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        tile.SetProgress(c.done, c.total, QString::fromUtf8(c.timeLeft));
        EXPECT_TRUE(shown(tile.ProgressBar));
        EXPECT_EQ(tile.ProgressBar->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(tile.ProgressBar->value(), c.value);
        EXPECT_EQ(tile.ProgressBar->maximum(), c.maximum);
    }
    tile.ClearProgress();
    EXPECT_FALSE(shown(tile.ProgressBar));
    EXPECT_EQ(tile.ProgressBar->value(), 0);
}

TEST(StationTileTest, ActivityLineShowsTheCallersTextAndCutsOnlyWhatDoesNotFit) {
    StationTile tile(QStringLiteral("COM3"), QString());
    // How much text fits depends on the label's real width, so the tile gets a fixed size and is
    // shown before any text is set.
    tile.resize(500, 150);
    tile.show();
    tile.SetActivity(QStringLiteral("R/Wを待っています"));
    EXPECT_EQ(tile.ActivityLabel->text(), QStringLiteral("R/Wを待っています"));
    // Longer than the tile: one line, cut in the middle, whole in the tooltip.
    const QString longer = QString(60, QChar(0x30e9));
    tile.SetActivity(longer);
    EXPECT_NE(tile.ActivityLabel->text(), longer);
    // U+2026 is the ellipsis that takes the place of the part cut out.
    EXPECT_TRUE(tile.ActivityLabel->text().contains(QChar(0x2026)));
    EXPECT_LE(tile.ActivityLabel->fontMetrics().horizontalAdvance(tile.ActivityLabel->text()),
              tile.ActivityLabel->width());
    EXPECT_EQ(tile.ActivityLabel->toolTip(), longer);
    EXPECT_LE(tile.width(), 500) << "a long activity does not widen the tile";
    // A short text after a long one must appear whole, so the cut is worked out anew for the text
    // just set.
    tile.SetActivity(QStringLiteral("ライト中"));
    EXPECT_EQ(tile.ActivityLabel->text(), QStringLiteral("ライト中"));
}

// The buttons and the tile's colour follow the state the caller sets; each
// button asks for its own thing and nothing else.
TEST(StationTileTest, ButtonsFollowTheStateAndEmitTheirRequests) {
    StationTile tile(QStringLiteral("COM3"), QString());
    tile.resize(500, 150);
    tile.show();
    QSignalSpy startStop(&tile, &StationTile::StartStopRequested);
    QSignalSpy powerCycle(&tile, &StationTile::PowerCycleConfirmed);
    QSignalSpy log(&tile, &StationTile::LogRequested);

    // The colours are remembered and compared with each other, not with fixed values, so a new
    // colour scheme passes as long as the states still differ.
    const QColor idle = tile.BorderColour();
    EXPECT_EQ(tile.StartStopBtn->text(), QStringLiteral("開始"));
    EXPECT_FALSE(tile.PowerCycleBtn->isVisible());

    tile.SetRunning(true);
    EXPECT_EQ(tile.StartStopBtn->text(), QStringLiteral("停止"));
    const QColor running = tile.BorderColour();
    EXPECT_NE(running, idle);
    QTest::mouseClick(tile.StartStopBtn, Qt::LeftButton);
    EXPECT_EQ(startStop.count(), 1);
    EXPECT_EQ(log.count(), 0) << "a button's click is not a click on the tile";

    // The prompt is set while the port runs and must win over the running colour. It changes the
    // tile's face as well as its border.
    tile.SetPowerCyclePrompt(true);
    EXPECT_TRUE(tile.PowerCycleBtn->isVisible());
    EXPECT_NE(tile.BorderColour(), running);
    EXPECT_NE(tile.FaceColour(), tile.palette().color(QPalette::Window));
    // This one click is the confirmation: the signal comes at once, with no second question.
    QTest::mouseClick(tile.PowerCycleBtn, Qt::LeftButton);
    EXPECT_EQ(powerCycle.count(), 1);
    EXPECT_EQ(startStop.count(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the prompt is never a modal box";

    tile.SetPowerCyclePrompt(false);
    EXPECT_FALSE(tile.PowerCycleBtn->isVisible());
    // Back to the running colour, not the idle one. The start/stop button was clicked earlier, but
    // a click only sends a request; the tile's state changes when the caller sets it.
    EXPECT_EQ(tile.BorderColour(), running);
    tile.SetRunning(false);
    EXPECT_EQ(tile.StartStopBtn->text(), QStringLiteral("開始"));
    EXPECT_EQ(tile.BorderColour(), idle);
    // The same signal asks for a start and for a stop, so the receiver must know whether the port
    // is running.
    QTest::mouseClick(tile.StartStopBtn, Qt::LeftButton);
    EXPECT_EQ(startStop.count(), 2);
    EXPECT_EQ(powerCycle.count(), 1);
}

TEST(StationTileTest, ClickAnywhereOrTheLogButtonAsksForTheLog) {
    StationTile tile(QStringLiteral("COM3"), kById);
    tile.SetActivity(QStringLiteral("ライト中"));
    tile.ShowVerdict(true, QString(), {}, QStringLiteral("A"), QStringLiteral("B"));
    tile.resize(500, 150);
    tile.show();
    QSignalSpy log(&tile, &StationTile::LogRequested);
    QSignalSpy startStop(&tile, &StationTile::StartStopRequested);
    for (QWidget* where : std::initializer_list<QWidget*>{tile.ActivityLabel, tile.VerdictLabel,
                                                          tile.PortLabel, tile.LogBtn, &tile}) {
        SCOPED_TRACE(where->objectName().toStdString());
        const int before = log.count();
        QTest::mouseClick(where, Qt::LeftButton, {}, QPoint(2, 2));
        // Exactly one more: a click on the log button must not count twice, once for the button
        // and once for the tile beneath it.
        EXPECT_EQ(log.count(), before + 1);
    }
    QTest::mouseClick(&tile, Qt::RightButton, {}, QPoint(2, 2));
    // Five is the number of widgets in the loop's list; a widget added there changes this figure.
    EXPECT_EQ(log.count(), 5) << "only the left button asks";
    EXPECT_EQ(startStop.count(), 0);
}

struct FitCase {
    const char* name;
    bool english;
    const char* activity;
    const char* timeLeft;
    const char* failure;
};

class StationTileFitTest : public ::testing::TestWithParam<FitCase> {
  protected:
    // The translator must be in place before the test body builds its tiles, because tr() looks a
    // text up at the moment it is called. A failed ASSERT here keeps the body from running with
    // the wrong language.
    void SetUp() override {
        if (!GetParam().english)
            return;
        ASSERT_TRUE(english_.load(QStringLiteral(":/i18n/nv7update_en.qm")));
        ASSERT_TRUE(QCoreApplication::installTranslator(&english_));
    }
    // For the Japanese row nothing was installed, and the call then just returns false.
    void TearDown() override { QCoreApplication::removeTranslator(&english_); }

    // installTranslator() keeps a pointer and takes no ownership, so the object has to live as
    // long as it is installed.
    QTranslator english_;
};

// Eight tiles, two columns by four rows, under the image line and over the
// status bar, fit a 1024x768 screen with a title bar, in their fullest
// state: every text whole, none in a font too small to read.
TEST_P(StationTileFitTest, EightTilesFitTheScreenWithEveryTextWhole) {
    const FitCase& c = GetParam();
    constexpr int kTitleBar = 32;
    constexpr int kImageLine = 60;
    constexpr int kSmallestPixels = 12;
    // Leaves 1024 by 736. Less the 60 pixels of the image line, four rows of tiles and the status
    // bar share 676, so a tile gets less than 169 in height.
    const QSize client(1024, 768 - kTitleBar);

    QMainWindow window;
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* image = new QWidget(central);
    image->setFixedHeight(kImageLine);
    layout->addWidget(image);
    auto* grid = new QGridLayout;
    layout->addLayout(grid, 1);
    window.setCentralWidget(central);
    window.setStatusBar(new QStatusBar(&window));
    window.statusBar()->showMessage(QStringLiteral("8 / 8"));

    const QStringList advice = nv7::UpdateSequence::AdviceLines(nv7::FailureClass::None);
    std::vector<StationTile*> tiles;
    for (int i = 0; i < 8; ++i) {
        // Two-digit port numbers, COM10 to COM17, give the longer port label. The tiles belong to
        // the central widget; the vector only refers to them.
        auto* tile = new StationTile(QStringLiteral("COM%1").arg(i + 10), kById, central);
        tile->SetCounts(999, 999);
        tile->SetActivity(QString::fromUtf8(c.activity));
        tile->SetProgress(2200, 4270, QString::fromUtf8(c.timeLeft));
        // An NG, because an OK would hide the failure and advice lines and leave the tile with
        // less to fit.
        tile->ShowVerdict(false, QString::fromUtf8(c.failure), advice, QStringLiteral("K505V1.00"),
                          QStringLiteral("K505V1.02"));
        tile->SetRunning(true);
        tile->SetPowerCyclePrompt(true);
        grid->addWidget(tile, i / 2, i % 2);
        tiles.push_back(tile);
    }
    window.show();
    QApplication::processEvents();
    // Checked before the resize, because a window does not shrink below its layout's minimum: it
    // would stay larger than asked, and the sizes below would be measured on a window that does
    // not fit the screen.
    const QSize needed = window.minimumSizeHint();
    EXPECT_LE(needed.width(), client.width());
    EXPECT_LE(needed.height(), client.height());
    window.resize(client);
    QApplication::processEvents();

    for (StationTile* tile : tiles) {
        SCOPED_TRACE(tile->PortName().toStdString());
        // Two tiles of 480 take 960 of the 1024 pixels, which leaves 64 for margins and the gap
        // between the columns.
        EXPECT_GE(tile->width(), 480);
        EXPECT_EQ(tile->AliasLabel->text(), tile->AliasLabel->toolTip()) << "alias cut";
        EXPECT_EQ(tile->ActivityLabel->text(), tile->ActivityLabel->toolTip()) << "activity cut";
        for (QLabel* label : tile->findChildren<QLabel*>()) {
            if (label->isHidden())
                continue;
            SCOPED_TRACE(label->objectName().toStdString());
            // QFontInfo tells the size of the font really used; the font's own pixelSize() is -1
            // when it was set in points.
            EXPECT_GE(QFontInfo(label->font()).pixelSize(), kSmallestPixels);
            // A wrapped label may be narrower than its size hint, so what counts is whether its
            // height holds the lines it needs at its present width.
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            } else {
                EXPECT_GE(label->width(), label->sizeHint().width());
                EXPECT_GE(label->height(), label->sizeHint().height());
            }
        }
        for (QPushButton* button : tile->findChildren<QPushButton*>()) {
            if (button->isHidden())
                continue;
            SCOPED_TRACE(button->objectName().toStdString());
            EXPECT_GE(button->width(), button->sizeHint().width());
            // The width must hold the whole caption, but the height may go below the preferred
            // one, down to the button's minimum.
            EXPECT_GE(button->height(), button->minimumSizeHint().height());
        }
        // The bar paints its text itself and the label loop does not reach it, so the text is
        // measured with the bar's own font.
        const QFontMetrics bar(tile->ProgressBar->font());
        EXPECT_GE(QFontInfo(tile->ProgressBar->font()).pixelSize(), kSmallestPixels);
        EXPECT_LE(bar.horizontalAdvance(tile->ProgressBar->text()), tile->ProgressBar->width());
        EXPECT_LE(bar.height(), tile->ProgressBar->height());
    }
}

// The activity, time left and failure come from the caller, so a row brings them in its own
// language; the translator covers only texts looked up in the program.
INSTANTIATE_TEST_SUITE_P(
    Table, StationTileFitTest,
    ::testing::Values(FitCase{"Japanese", false, "R/Wの電源を入れ直してください", "残り 約10分58秒",
                              "ベリファイエラー"},
                      FitCase{"English", true, "Switch the R/W off and on again",
                              "about 10 min 58 s left", "Verify error"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
