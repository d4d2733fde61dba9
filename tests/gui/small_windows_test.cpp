/*
 * Drives the updater's small dialogs as real Qt widgets and compares their public child widgets
 * and flags with the expected texts, colours and states. Many cases concern TConfirm1Dlg, whose
 * WaitConfirm is 1 while an answer is pending and 0 once the operator has confirmed. Because waits
 * and modal prompts block, the click that ends them is arranged before the blocking call. Cases
 * that need the main window build an nv7test::TestWindow and let its form create the result window
 * or ask the question. The last case shows ten dialogs in turn and measures each with its frame.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <memory>
#include <utility>
#include <vector>

#include "GuiTestSupport.h"
#include "dialogs/ABOUT.h"
#include "dialogs/ConfErr1.h"
#include "dialogs/Config1.h"
#include "dialogs/ConfirmDlg.h"
#include "dialogs/Fonts.h"
#include "dialogs/Guage1.h"
#include "dialogs/OpenCom1.h"
#include "dialogs/Popform.h"
#include "dialogs/PortCheck.h"
#include "dialogs/SetPort.h"
#include "dialogs/StationDlg.h"

namespace {

using nv7::TConfirm1Dlg;

// Reads the window straight after construction, before any other call. WaitConfirm already starts
// at 1, so a wait entered before the first click has something to wait for.
TEST(ResultWindowTest, DesignTexts) {
    TConfirm1Dlg window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("マイコンへの書き込み"));
    EXPECT_EQ(window.Label1->text(), QStringLiteral("OK"));
    EXPECT_EQ(window.Label1->font().pointSize(), 72);
    EXPECT_EQ(window.Label1->font().family(), QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(window.Label2->text(), QStringLiteral("Label2"));
    EXPECT_EQ(window.Label2->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
    EXPECT_EQ(window.OKBtn->text(), QStringLiteral("確認"));
    EXPECT_FALSE(window.isModal());
    EXPECT_EQ(window.WaitConfirm, 1);
}

// One row of the verdict table. The text is plain Latin-1 and is decoded with fromLatin1; the
// colour is widened to a QColor for the comparison.
struct VerdictCase {
    bool ok;
    const char* text;
    Qt::GlobalColor colour;
};

class VerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTest, BigTextInItsColour) {
    TConfirm1Dlg window;
    // Shrinks the label first, so that the 72 checked at the end can only come from ShowVerdict.
    // The constructor also sets 72, and without this step the check would pass even if the verdict
    // left the font alone.
    window.SetStatusFontSize(18);
    window.ShowVerdict(GetParam().ok);
    EXPECT_EQ(window.Label1->text(), QString::fromLatin1(GetParam().text));
    EXPECT_EQ(window.Label1->palette().color(QPalette::WindowText), QColor(GetParam().colour));
    EXPECT_EQ(window.Label1->font().pointSize(), 72);
}

INSTANTIATE_TEST_SUITE_P(Table, VerdictTest,
                         ::testing::Values(VerdictCase{true, "OK", Qt::blue},
                                           VerdictCase{false, "NG", Qt::red}));

enum class Confirmation { Button, CloseBox };

class ConfirmWaitTest : public ::testing::TestWithParam<Confirmation> {};

// Runs once for each way of confirming. Both must bring WaitConfirm from 1 to 0 and let
// WaitForConfirm return; they differ only in whether the window is still visible afterwards.
TEST_P(ConfirmWaitTest, WaitEndsWhenTheOperatorConfirms) {
    TConfirm1Dlg window;
    window.show();
    window.EnableConfirm();
    // Stops here if the flag is already down, since a wait that returns at once would prove
    // nothing.
    ASSERT_EQ(window.WaitConfirm, 1);
    const Confirmation how = GetParam();
    // A zero timer fires only when events are processed, so the confirmation arrives inside
    // WaitForConfirm and not before it. It has to be queued first because that call blocks. The
    // window is the timer's context object, and the choice is copied into the lambda.
    QTimer::singleShot(0, &window, [&window, how] {
        if (how == Confirmation::Button)
            QTest::mouseClick(window.OKBtn, Qt::LeftButton);
        else
            window.close();
    });
    window.WaitForConfirm();
    EXPECT_EQ(window.WaitConfirm, 0);
    // 確認 leaves the window to its caller; the close box closes it.
    EXPECT_EQ(window.isVisible(), how == Confirmation::Button);
}

INSTANTIATE_TEST_SUITE_P(Both, ConfirmWaitTest,
                         ::testing::Values(Confirmation::Button, Confirmation::CloseBox));

// The first click uses up the answer; showing the window again has to raise WaitConfirm back to 1,
// or a second wait would return without the operator.
TEST(ResultWindowTest, ShowingAgainWaitsAgainAndEscapeDoesNotHide) {
    TConfirm1Dlg window;
    window.show();
    QTest::mouseClick(window.OKBtn, Qt::LeftButton);
    EXPECT_EQ(window.WaitConfirm, 0);
    window.hide();
    window.show();
    EXPECT_EQ(window.WaitConfirm, 1);
    // A plain QDialog treats Escape as reject() and hides. Here the key must leave both the
    // visibility and the pending wait as they were.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.WaitConfirm, 1);
}

TEST(ResultWindowTest, CreatedByTheMainWindowShownDisabledAndConfirmableWhileItIsDisabled) {
    nv7test::TestWindow test;
    test.form->show();
    // Disabled before the result window is created, so the window comes up in the same
    // surroundings as during an update.
    test.form->setWindowEnabled(false);
    // Declared after the test window and therefore deleted before it. In the opposite order, a
    // form that owned the window as its Qt parent would delete it first and leave this pointer
    // dangling.
    std::unique_ptr<TConfirm1Dlg> window(test.form->CreateResultWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->OKBtn->isEnabled());
    // The form hands the window over emptied and with an 18 point status font, unlike the design
    // state of "OK", "Label2" and 72 points.
    EXPECT_EQ(window->Label1->text(), QString());
    EXPECT_EQ(window->Label2->text(), QString());
    EXPECT_EQ(window->Label1->font().pointSize(), 18);

    window->ShowVerdict(true);
    window->EnableConfirm();
    // The main window stays disabled during the wait after a good update;
    // the result window must still take the click.
    EXPECT_TRUE(window->OKBtn->isEnabled());
    // Captures by reference, which holds because the timer fires during the wait in the next
    // statement, while the pointer is still in scope.
    QTimer::singleShot(0, window.get(), [&] { QTest::mouseClick(window->OKBtn, Qt::LeftButton); });
    window->WaitForConfirm();
    EXPECT_EQ(window->WaitConfirm, 0);
}

enum class CloseRequest { Program, WindowManager, Escape };

// Sends one close request by the chosen route: QWidget::close(), the close of the native window
// behind the widget, or the Escape key. The window must have been shown before, because
// windowHandle() is null until the native window exists.
void requestClose(TConfirm1Dlg& window, CloseRequest how) {
    switch (how) {
        case CloseRequest::Program:
            window.close();
            break;
        case CloseRequest::WindowManager:
            window.windowHandle()->close();
            break;
        case CloseRequest::Escape:
            QTest::keyClick(&window, Qt::Key_Escape);
            break;
    }
    // Delivers whatever the request left in the event queue, so that the caller's checks see its
    // final effect.
    QApplication::processEvents();
}

// GoogleTest finds this overload through the namespace of the enum and uses it to print the
// parameter in failure messages, which would otherwise show no route name.
void PrintTo(CloseRequest how, std::ostream* os) {
    *os << (how == CloseRequest::Program         ? "close()"
            : how == CloseRequest::WindowManager ? "window manager"
                                                 : "Escape");
}

class ResultWindowCloseTest : public ::testing::TestWithParam<CloseRequest> {};

// Sends the same request twice, before and after the confirmation is offered. Whatever differs
// between the two outcomes is therefore due to ShowVerdict and EnableConfirm in between.
TEST_P(ResultWindowCloseTest, IgnoredWhileTheUpdateRunsThenClosesAsDesigned) {
    nv7test::TestWindow test;
    test.form->show();
    test.form->setWindowEnabled(false);
    std::unique_ptr<TConfirm1Dlg> window(test.form->CreateResultWindow());
    const CloseRequest how = GetParam();
    // OKBtn is still disabled at this point, so none of the three routes may hide the window or
    // count as an answer.
    requestClose(*window, how);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->WaitConfirm, 1);

    window->ShowVerdict(false);
    window->EnableConfirm();
    requestClose(*window, how);
    // Escape never hides it; a close request now confirms and closes.
    EXPECT_EQ(window->isVisible(), how == CloseRequest::Escape);
    // Follows the visibility: Escape leaves 1, a wait still open, while the two real close
    // requests give 0.
    EXPECT_EQ(window->WaitConfirm, how == CloseRequest::Escape ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Every, ResultWindowCloseTest,
                         ::testing::Values(CloseRequest::Program, CloseRequest::WindowManager,
                                           CloseRequest::Escape));

// Pixels of the designed blue, allowing for the edges of glyphs.
int bluePixels(QWidget* widget) {
    // grab() paints the widget into a pixmap, so the count does not depend on what covers the
    // window on the screen.
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Pure blue (0, 0, 255) counts, and so does a glyph edge with a quarter of white mixed
            // in, about (64, 64, 255). An even mix, about (128, 128, 255), does not, nor do greys,
            // whose three channels are equal.
            if (c.blue() > 160 && c.red() < 90 && c.green() < 90)
                ++count;
        }
    }
    return count;
}

// Checks the button twice over, by its palette and by its painted pixels, because a palette entry
// alone does not show what the style really draws.
TEST(ResultWindowTest, ConfirmLooksDisabledUntilItIsOffered) {
    nv7test::TestWindow test;
    test.form->show();
    std::unique_ptr<TConfirm1Dlg> window(test.form->CreateResultWindow());
    QPushButton* button = window->OKBtn;
    ASSERT_FALSE(button->isEnabled());
    const QPalette& palette = button->palette();
    const QColor disabled = palette.color(QPalette::Disabled, QPalette::ButtonText);
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::ButtonText), QColor(Qt::blue));
    EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::ButtonText), QColor(Qt::blue));
    // The disabled group needs a colour of its own. If blue applied to all groups, the button
    // would look ready to press while it still refuses clicks.
    EXPECT_NE(disabled, QColor(Qt::blue));
    EXPECT_EQ(bluePixels(button), 0);

    window->EnableConfirm();
    // Same button and same count as before; only EnableConfirm lies between the 0 and this result.
    EXPECT_GT(bluePixels(button), 0);
    // The verdict and the note keep their colours on the disabled window too.
    window->setEnabled(false);
    // A disabled window disables its labels too, and they are then painted from the palette's
    // Disabled group. The verdict's blue must be set for that group as well, or "OK" would come
    // out grey.
    window->ShowVerdict(true);
    EXPECT_GT(bluePixels(window->Label1), 0);
}

TEST(WaitingWindowTest, DesignState) {
    nv7::TGuage1Dlg window;
    EXPECT_TRUE(window.isVisible());  // shown as soon as it is made
    EXPECT_EQ(window.windowTitle(), QStringLiteral("変換実行中"));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(window.Button1->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(window.Panel2->lineWidth(), 2);
    // Running is the cancel flag: 1 from construction, and 0 after a click on Cancel.
    EXPECT_EQ(window.Running, 1);
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    EXPECT_EQ(window.Running, 0);
}

TEST(WaitingWindowTest, SearchProgressShowsOnlyTheLabelOnTopAndMirrorsTheStatusBar) {
    QStringList status;
    QWidget owner;
    // The callback stands in for the main window's status bar and collects each text in a list
    // declared earlier, so the list outlives the progress object that refers to it.
    nv7::GuageSearchProgress progress(&owner, [&](const QString& text) { status << text; });
    progress.open(QStringLiteral("------- Check NV7 R/W ----------"));
    nv7::TGuage1Dlg* window = progress.Window();
    // Fatal on purpose, as the checks below go through this pointer.
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("しばらくお待ちください"));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // isHidden() asks whether the widget itself was hidden, so these three checks show that the
    // search view takes away the button, the panel and the bar one by one.
    EXPECT_TRUE(window->Button1->isHidden());
    EXPECT_TRUE(window->Panel2->isHidden());
    EXPECT_TRUE(window->ProgressBar1->isHidden());
    EXPECT_EQ(window->Label1->text(), QStringLiteral("------- Check NV7 R/W ----------"));

    progress.setText(QStringLiteral("Check PORT:3 19.2kbps"));
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Check PORT:3 19.2kbps"));
    EXPECT_EQ(status.last(), QStringLiteral("Check PORT:3 19.2kbps"));

    // A QPointer becomes null when its object is destroyed, which tells a deleted window from a
    // merely hidden one. No events are processed between close() and the check, so the deletion
    // has to happen inside close(). The raw pointer must not be used after that.
    QPointer<nv7::TGuage1Dlg> watched(window);
    progress.close();
    EXPECT_TRUE(watched.isNull());              // one window per search, freed at its end
    progress.setText(QStringLiteral("after"));  // harmless without a window
}

TEST(PowerCyclePromptTest, TextsModalOnTopAndOk) {
    nv7test::TestWindow test;
    QString title, line1, line2;
    bool onTop = false, modal = false;
    // Installed before AskPowerCycle, which blocks until the prompt is answered. The handler
    // copies what it sees into locals, so the checks afterwards do not depend on the prompt still
    // existing.
    nv7test::OnNextModal<nv7::TPopformDlg>([&](nv7::TPopformDlg* prompt) {
        title = prompt->windowTitle();
        line1 = prompt->Label1->text();
        line2 = prompt->Label2->text();
        onTop = prompt->windowFlags() & Qt::WindowStaysOnTopHint;
        modal = prompt->isModal();
        // Ends the modal prompt; without the click AskPowerCycle would not return.
        QTest::mouseClick(prompt->Button1, Qt::LeftButton);
    });
    test.form->AskPowerCycle();
    EXPECT_EQ(title, QStringLiteral("電源再投入"));
    EXPECT_EQ(line1, QStringLiteral("R/Wの電源を入れ直してください。"));
    EXPECT_EQ(line2, QStringLiteral("電源再投入後OKを押してください。"));
    EXPECT_TRUE(onTop);
    EXPECT_TRUE(modal);
}

// Built without the main window, the prompt still bears its design title. The title 電源再投入 checked
// above appears when the form asks.
TEST(PowerCyclePromptTest, DesignTexts) {
    nv7::TPopformDlg prompt;
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("PopformDlg"));
    // Read in pixels because the font is set in pixels; pointSize() would give -1 for it.
    EXPECT_EQ(prompt.Label1->font().pixelSize(), 21);
    EXPECT_EQ(prompt.Label1->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(prompt.Button1->text(), QStringLiteral("OK"));
}

TEST(AboutBoxTest, ShowsProductAndTheBuildsVersion) {
    nv7::TAboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    EXPECT_EQ(box.ProductName->text(), QStringLiteral("NV7ファームウェアアップデートツール"));
    EXPECT_EQ(box.Version->text(), QStringLiteral("NV7Update   Version 1.0.9.0"));
    EXPECT_TRUE(box.Copyright->font().underline());
    EXPECT_EQ(box.ProgramIcon->size(), QSize(41, 41));
    EXPECT_TRUE(box.OKButton->isDefault());
}

// The firmware this build writes: the version it carries and the check value
// the controller computes over the same image.
TEST(AboutBoxTest, ShowsTheEmbeddedFirmwaresVersionAndCrc) {
    nv7test::TestWindow test;
    // Four hexadecimal digits, padded with zeros and in capitals: a value of 0x3F becomes "003f"
    // and then "003F". The expected value is taken from the controller, so the test need not
    // change when the image does.
    const QString crc = QStringLiteral("%1")
                            .arg(test.form->Controller()->RomImageCrc(), 4, 16, QLatin1Char('0'))
                            .toUpper();
    nv7::TAboutBox box;
    // The box is never shown here, so isVisible() would be false in any case; isHidden() tells
    // whether the line itself was taken away.
    EXPECT_FALSE(box.Comments->isHidden());
    EXPECT_EQ(box.Comments->text(), QStringLiteral("内蔵ファームウェア V1.0.9.00  CRC: ") + crc);
}

TEST(AboutBoxTest, IconAndButton) {
    nv7::TAboutBox box;
    EXPECT_EQ(box.ProgramIcon->size(), QSize(41, 41));
    EXPECT_TRUE(box.OKButton->isDefault());
}

TEST(PortCheckTest, AccessTextIsUsableOrNot) {
    EXPECT_EQ(nv7::AccessText(true), QStringLiteral("可"));
    EXPECT_EQ(nv7::AccessText(false), QStringLiteral("不可"));
}

TEST(PortCheckTest, ListsEachDeviceWithAccessAndSaysWhenThereIsNone) {
    nv7::PortCheckDialog dialog;
    nv7::SerialDeviceInfo device;
    device.portName = QStringLiteral("COM2");
    device.path = QStringLiteral("/dev/ttyUSB0");
    device.usbIds = QStringLiteral("0403:6001");
    device.accessible = false;
    device.problem = QStringLiteral("/dev/ttyUSB0 はModemManager (PID 812) が使用中です。");
    nv7::SerialDeviceInfo free;
    free.portName = QStringLiteral("COM3");
    free.path = QStringLiteral("/dev/ttyUSB1");
    free.accessible = true;
    nv7::SerialDeviceInfo tenth;
    // These two carry only a name, because the first call is checked for its order alone.
    tenth.portName = QStringLiteral("COM10");
    nv7::SerialDeviceInfo first;
    first.portName = QStringLiteral("COM1");
    // Listed by number, not in the order the system gives them nor by text.
    dialog.ShowDevices({tenth, device, first, free});
    // Fatal, because item() returns null for a row that does not exist and the loop below
    // dereferences it.
    ASSERT_EQ(dialog.DeviceTable->rowCount(), 4);
    QStringList order;
    for (int row = 0; row < 4; ++row)
        order << dialog.DeviceTable->item(row, 0)->text();
    // Sorted as text, COM10 would come straight after COM1 and before COM2.
    EXPECT_EQ(order, (QStringList{"COM1", "COM2", "COM3", "COM10"}));
    // A second call replaces the table, so two rows are expected and not six. COM2 is then row 0
    // and COM3 row 1.
    dialog.ShowDevices({device, free});
    ASSERT_EQ(dialog.DeviceTable->rowCount(), 2);
    EXPECT_EQ(dialog.DeviceTable->item(0, 0)->text(), QStringLiteral("COM2"));
    EXPECT_EQ(dialog.DeviceTable->item(0, 4)->text(), QStringLiteral("0403:6001"));
    EXPECT_EQ(dialog.DeviceTable->item(0, 6)->text(), QStringLiteral("不可"));
    EXPECT_EQ(dialog.DeviceTable->item(0, 7)->text(), device.problem);
    EXPECT_EQ(dialog.DeviceTable->item(1, 6)->text(), QStringLiteral("可"));
    // The cell must exist even with nothing to report, since its text is read through the item.
    EXPECT_EQ(dialog.DeviceTable->item(1, 7)->text(), QString());
    // The reason wraps in its column instead of widening the window past the screen.
    EXPECT_LE(dialog.DeviceTable->columnWidth(7), 460);

    dialog.ShowDevices({});
    // An empty list still gives one row, which holds the message, so a row count of 1 does not by
    // itself mean that a device was found.
    ASSERT_EQ(dialog.DeviceTable->rowCount(), 1);
    EXPECT_EQ(dialog.DeviceTable->item(0, 1)->text(),
              QStringLiteral("シリアルデバイスがありません"));
}

}  // namespace

// The file chooser of "ログを保存..." and the standard menus come from Qt; their
// buttons must not be the one English spot in the window.
TEST(QtJapaneseTexts, QtsOwnDialogsSpeakJapanese) {
    ASSERT_TRUE(nv7::InstallQtJapaneseTexts()) << "qt6-translations-l10n is part of the set-up";
    // translate() returns the source text when no translator knows it, so any other result shows
    // that a translation is loaded. The exact Japanese wording belongs to Qt and is not fixed
    // here.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    EXPECT_TRUE(nv7::InstallQtJapaneseTexts()) << "a second call keeps the loaded texts";
}

// Every dialog fits a 1024x768 screen (and the test's smaller one) whole, so
// that its buttons stay in reach. The port check's table is wide, and the
// result window of an NG carries sentences of advice.
TEST(DialogSizeTest, EveryDialogFitsTheScreen) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize small(1024, 768);
    nv7::SerialDeviceInfo busy;
    busy.portName = QStringLiteral("COM2");
    busy.path = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    // A long run without spaces is the hard case for the wrapping column, as it offers no word
    // boundary to break at.
    busy.problem = QString(300, QLatin1Char('x'));
    auto portCheck = std::make_unique<nv7::PortCheckDialog>();
    portCheck->ShowDevices({busy});
    auto result = std::make_unique<nv7::TConfirm1Dlg>();
    result->ShowVerdict(false);
    result->SetAdvice(QStringList(4, QString(200, QChar(0x3042))));
    // Holds only the QDialog base, so the port check and the result window are filled through
    // their own types before they are moved in.
    std::vector<std::pair<const char*, std::unique_ptr<QDialog>>> dialogs;
    dialogs.emplace_back("PortCheckDialog", std::move(portCheck));
    dialogs.emplace_back("TConfirm1Dlg", std::move(result));
    dialogs.emplace_back("TConfErrDlg", std::make_unique<nv7::TConfErrDlg>());
    dialogs.emplace_back("TConfigDlg", std::make_unique<nv7::TConfigDlg>());
    dialogs.emplace_back("TOpenCom1Dlg", std::make_unique<nv7::TOpenCom1Dlg>());
    dialogs.emplace_back("TPortSetDlg", std::make_unique<nv7::TPortSetDlg>());
    dialogs.emplace_back("TStationDlg", std::make_unique<nv7::TStationDlg>());
    dialogs.emplace_back("TPopformDlg", std::make_unique<nv7::TPopformDlg>());
    dialogs.emplace_back("TGuage1Dlg", std::make_unique<nv7::TGuage1Dlg>());
    dialogs.emplace_back("TAboutBox", std::make_unique<nv7::TAboutBox>());
    for (auto& [name, dialog] : dialogs) {
        // The checks below are the same lines for every dialog; the trace adds the dialog's name
        // to a failure.
        SCOPED_TRACE(name);
        dialog->show();
        QApplication::processEvents();
        // frameGeometry() includes the title bar and borders, which also need room on the screen.
        const QSize size = dialog->frameGeometry().size();
        // The stricter limit counts: 1024 on a screen 1920 wide, but 800 where only 800 are
        // available.
        EXPECT_LE(size.width(), std::min(small.width(), available.width()));
        EXPECT_LE(size.height(), std::min(small.height(), available.height()));
        dialog->hide();
    }
}
