/*
 * Checks the update window from outside: its controls and menus, options, log memo, dropped
 * firmware files, port search and closing. Window tests build a TestWindow, which holds the form
 * with a test port, a test clock and a record of message boxes, and they read results from these.
 * Table tests pass small structs to parameterised fixtures. Tests that open a dialog register a
 * handler with OnNextModal before the command that opens it, because that command returns only
 * after the handler has clicked a button.
 */
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QUrl>
#include <algorithm>

#include "GuiTestSupport.h"
#include "app/WindowOptions.h"
#include "dialogs/ABOUT.h"
#include "dialogs/Fonts.h"
#include "dialogs/OpenCom1.h"
#include "dialogs/SetPort.h"

namespace {

using nv7::TRXProgAppForm;
using nv7test::TestWindow;

TEST(MainWindowTest, CaptionControlsAndHints) {
    TestWindow test;
    TRXProgAppForm& form = *test.form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("NV7 ファームウェアアップデート"));
    // The window has not been shown here, so isVisible() would be false for its children in any
    // case. isHidden() tells whether the control itself was hidden.
    EXPECT_TRUE(form.STAddr->isHidden());
    EXPECT_EQ(form.CGauge1->value(), 0);
    EXPECT_EQ(form.CGauge1->minimum(), 0);
    EXPECT_EQ(form.CGauge1->maximum(), 100);
    EXPECT_EQ(form.TB_Write->toolTip(), QStringLiteral("ファームアップデート"));
    EXPECT_EQ(form.TB_Write->statusTip(), QStringLiteral("ファームアップデート"));
    EXPECT_EQ(form.N2->statusTip(), QStringLiteral("ファームアップデート"));
    EXPECT_TRUE(form.acceptDrops());
    // The lookup goes by object name, so renaming a control in the form breaks this list even if
    // the member pointer stays the same.
    for (const char* name : {"StatusBar", "ToolBar1", "TB_Write", "STAddr", "STTitle", "CGauge1",
                             "SPTMemo", "PopupMenu1"})
        EXPECT_NE(form.findChild<QObject*>(QLatin1String(name)), nullptr) << name;
}

// One row for each top-level menu; visible is the state in an ordinary window, without the
// engineer option.
struct MenuBarCase {
    const char* name;
    const char* caption;
    bool visible;
};

class MenuBarTest : public ::testing::TestWithParam<MenuBarCase> {};

TEST_P(MenuBarTest, TopLevelMenusInOrderWithTheirVisibility) {
    TestWindow test;
    const QList<QAction*> menus = test.form->menuBar()->actions();
    // Hidden menus stay in the menu bar's action list, so the count is five although two of them
    // do not show.
    ASSERT_EQ(menus.size(), 5);
    // Stays -1 if no menu has the name, which the assertion after the loop reports before the
    // index is used.
    int index = -1;
    for (int i = 0; i < menus.size(); ++i) {
        if (menus[i]->objectName() == QLatin1String(GetParam().name))
            index = i;
    }
    ASSERT_GE(index, 0) << GetParam().name;
    EXPECT_EQ(menus[index]->text(), QString::fromUtf8(GetParam().caption));
    // An action keeps its own visible flag, so this holds without showing the window.
    EXPECT_EQ(menus[index]->isVisible(), GetParam().visible);
}

INSTANTIATE_TEST_SUITE_P(Table, MenuBarTest,
                         ::testing::Values(MenuBarCase{"File1", "ファイル(&F)", true},
                                           MenuBarCase{"MnCmd", "コマンド", false},
                                           MenuBarCase{"MnConfig", "設定", false},
                                           MenuBarCase{"MnFarm", "ファーム(&E)", true},
                                           MenuBarCase{"Help1", "ヘルプ(&H)", true}));

// The table above finds its menus by name wherever they stand; the order is fixed here.
TEST(MenuBarOrderTest, FileCommandSettingsFirmwareHelp) {
    TestWindow test;
    QStringList names;
    for (QAction* action : test.form->menuBar()->actions())
        names << action->objectName();
    EXPECT_EQ(names, (QStringList{"File1", "MnCmd", "MnConfig", "MnFarm", "Help1"}));
}

// The settings and engineering menus show only in an engineer's window.
TEST(MenuBarOrderTest, EngineerOptionShowsTheHiddenMenus) {
    const nv7::WindowOptions plain = nv7::ParseWindowOptions({});
    // The word after --capture is taken as its value, and the option behind that value must still
    // be recognised.
    const nv7::WindowOptions engineer = nv7::ParseWindowOptions(
        {QStringLiteral("--capture"), QStringLiteral("x.cap"), QStringLiteral("--engineer")});
    EXPECT_FALSE(plain.engineer);
    ASSERT_EQ(engineer.action, nv7::WindowOptions::Action::Run);
    EXPECT_TRUE(engineer.engineer);
    EXPECT_EQ(engineer.capturePath, QStringLiteral("x.cap"));
    EXPECT_TRUE(nv7::WindowUsage().contains(QStringLiteral("--engineer")));

    // The engineer flag must change these two menus and nothing about the firmware menu, which
    // shows in both passes.
    for (const bool engineerMenus : {false, true}) {
        TestWindow test(engineerMenus);
        EXPECT_EQ(test.form->MnCmd->menuAction()->isVisible(), engineerMenus);
        EXPECT_EQ(test.form->MnConfig->menuAction()->isVisible(), engineerMenus);
        EXPECT_TRUE(test.form->MnFarm->menuAction()->isVisible());
    }
}

// The station window takes its own options; the main window's stay with it.
TEST(WindowOptionsTest, StationOptions) {
    // ok says whether the arguments are accepted. The station and startAll values are compared for
    // accepted rows; for a refused row the error text is checked instead.
    struct Case {
        QStringList arguments;
        bool ok;
        bool station;
        bool startAll;
    };
    // --start is refused without --station, and --engineer and --capture are refused together with
    // it.
    const Case cases[] = {
        {{QStringLiteral("--station")}, true, true, false},
        {{QStringLiteral("--station"), QStringLiteral("--start"), QStringLiteral("--lang"),
          QStringLiteral("en")},
         true,
         true,
         true},
        {{QStringLiteral("--start")}, false, false, true},
        {{QStringLiteral("--station"), QStringLiteral("--engineer")}, false, true, false},
        {{QStringLiteral("--station"), QStringLiteral("--capture"), QStringLiteral("x.cap")},
         false,
         true,
         false},
    };
    for (const Case& c : cases) {
        const nv7::WindowOptions options = nv7::ParseWindowOptions(c.arguments);
        const std::string shown = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(options.action == nv7::WindowOptions::Action::Run, c.ok) << shown;
        if (c.ok) {
            EXPECT_EQ(options.station, c.station) << shown;
            EXPECT_EQ(options.startAll, c.startAll) << shown;
        } else {
            // A refusal has to come with a text that can be shown to the user.
            EXPECT_FALSE(options.error.isEmpty()) << shown;
        }
    }
    EXPECT_TRUE(nv7::WindowUsage().contains(QStringLiteral("--station [--start]")));
}

// kept is the exact list expected back, in its original order.
struct QtOptionsCase {
    QStringList arguments;
    QStringList kept;
};

// What is left of the arguments once Qt's own options are out, found before
// Qt starts: ours stay with their values, even a value that looks like Qt's.
TEST(WindowOptionsTest, QtsOwnOptionsAreLeftToQt) {
    // Splits at spaces, so a single argument in these rows cannot contain one.
    const auto list = [](const char* text) {
        return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    // In the first row -platform goes together with its value offscreen, and --engineer remains.
    // In the row with --capture, -style is the value of our option and stays. --style=windows is
    // removed but -platform=offscreen is kept, so the form with an equals sign is not treated
    // alike for the two. In the last row -platform has no value behind it; it is removed without
    // reading past the end of the list.
    const QtOptionsCase cases[] = {
        {list("-platform offscreen --engineer"), list("--engineer")},
        {list("--platform offscreen -style fusion --style=windows -stylesheet a.qss"), {}},
        {list("-reverse -sync -widgetcount -display :1 -name nv7 -geometry 640x480"), {}},
        {list("-qwindowtitle T -qwindowicon i.png -platformtheme gtk3 -plugin evdev"), {}},
        {list("--capture -style --lang en"), list("--capture -style --lang en")},
        {list("-platform=offscreen"), list("-platform=offscreen")},
        {list("--bogus -platform xcb firmware.HEX"), list("--bogus firmware.HEX")},
        {list("-x -platform"), list("-x")},
    };
    for (const QtOptionsCase& c : cases) {
        EXPECT_EQ(nv7::WithoutQtOptions(c.arguments), c.kept)
            << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
}

// An empty shortcut means that the item must have none.
struct ItemCase {
    const char* name;
    const char* caption;
    const char* shortcut;
};

class MenuItemTest : public ::testing::TestWithParam<ItemCase> {};

TEST_P(MenuItemTest, CaptionAndShortcut) {
    TestWindow test;
    // Submenus such as N4 and N18 are found here as well, because their menu actions carry the
    // same object name as the menus.
    auto* item = test.form->findChild<QAction*>(QLatin1String(GetParam().name));
    ASSERT_NE(item, nullptr) << GetParam().name;
    EXPECT_EQ(item->text(), QString::fromUtf8(GetParam().caption));
    // An empty string makes an empty key sequence, which equals the shortcut of an action that was
    // never given one.
    EXPECT_EQ(item->shortcut(), QKeySequence(QString::fromLatin1(GetParam().shortcut)));
}

// Names and captions are compared exactly, so Clsoe1 and Clsoe are spelled here just as they stand
// in the form.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuItemTest,
    ::testing::Values(
        ItemCase{"FileExit1", "終了(&X)", ""}, ItemCase{"MnSearchPort", "R/Wの再検索(&S)...", ""},
        ItemCase{"N2", "アップデート", "Ctrl+U"},
        ItemCase{"HelpAbout1", "バージョン情報(&A)...", ""}, ItemCase{"MnClear", "クリア", "F4"},
        ItemCase{"MnProgram", "書込", "F9"}, ItemCase{"MnSetConfig", "環境設定...", ""},
        ItemCase{"MnSetCOMPort", "COMポートの設定...", ""},
        ItemCase{"OpenClose1", "Open/Close", ""}, ItemCase{"Open1", "Open", ""},
        ItemCase{"Clsoe1", "Clsoe", ""}, ItemCase{"Rom1", "Romバージョン取得", ""},
        ItemCase{"Boot1", "Bootモードへ", ""}, ItemCase{"MnInit", "初期化", ""},
        ItemCase{"MngetInitData", "工場出荷時設定取得", ""},
        ItemCase{"mnSetFactInit", "工場出荷時設定", ""},
        ItemCase{"MnGetPower", "パワー値の取得", ""},
        ItemCase{"MnBitRate", "ビットレート合わせ込み", ""},
        ItemCase{"N4", "問い合わせコマンド", ""},
        ItemCase{"MnBootProgInfo", "ブートプログラムステータス問い合わせ", ""},
        ItemCase{"MnRX210_IDCheck", "ID コードチェック", ""},
        ItemCase{"N18", "プログラム / イレーズホストコマンド", ""},
        ItemCase{"MnDisaLockBit", "ロックビット無効", ""},
        ItemCase{"MnIDCheck", "ＩＤチェック", ""}, ItemCase{"MnCmdCheck", "コマンドチェック", ""}));

TEST(CommandMenuTest, ItemsSitInTheirSubmenusWithSeparators) {
    TestWindow test;
    TRXProgAppForm& form = *test.form;
    QStringList top;
    // Separators are written as a dash, so the expected list fixes the grouping as well as the
    // order.
    for (QAction* action : form.MnCmd->actions())
        top << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    EXPECT_EQ(top, (QStringList{"MnBitRate", "N4", "MnRX210_IDCheck", "N18", "-", "MnReadSts",
                                "MnVer1", "-", "MnErase", "MnClrSts", "MnIDCheck", "-",
                                "MnSetProgMode", "MnSetReStart", "-", "MnCRC1", "MnCmdCheck"}));
    // Searching for QMenu returns the submenu itself, where the same name searched as QAction
    // returns its menu action.
    const auto* n4 = form.findChild<QMenu*>(QStringLiteral("N4"));
    const auto* n18 = form.findChild<QMenu*>(QStringLiteral("N18"));
    ASSERT_NE(n4, nullptr);
    ASSERT_NE(n18, nullptr);
    // The sizes count separators too, if a submenu has them. Together with the first or last name
    // they show that items were neither lost nor added at the other end.
    EXPECT_EQ(n4->actions().size(), 15);
    EXPECT_EQ(n4->actions().first()->objectName(), QStringLiteral("MnSupportDevice"));
    EXPECT_EQ(n18->actions().size(), 15);
    EXPECT_EQ(n18->actions().last()->objectName(), QStringLiteral("MnDisaLockBit"));
}

// Two result names are given because a font can be reported under its English or its Japanese
// family name.
struct FontCase {
    const char* designFamily;
    const char* latinName;
    const char* japaneseName;
};

class FontSubstitutionTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontSubstitutionTest, DesignFontsResolveToIpaFonts) {
    const QString family = QString::fromUtf8(GetParam().designFamily);
    // This checks the substitution that was registered; the lookup below checks the font Qt really
    // picks, which also needs that font installed on the machine.
    EXPECT_TRUE(QFont::substitutes(family).contains(QString::fromUtf8(GetParam().latinName),
                                                    Qt::CaseInsensitive));
    const QString resolved = QFontInfo(QFont(family)).family();
    EXPECT_TRUE(resolved == QString::fromUtf8(GetParam().latinName) ||
                resolved == QString::fromUtf8(GetParam().japaneseName))
        << resolved.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, FontSubstitutionTest,
                         ::testing::Values(FontCase{"ＭＳ 明朝", "IPAMincho", "IPA明朝"},
                                           FontCase{"ＭＳ ゴシック", "IPAGothic", "IPAゴシック"},
                                           FontCase{"ＭＳ Ｐゴシック", "IPAPGothic",
                                                    "IPA Pゴシック"}));

TEST(MainWindowTest, TitleAndLogUseMinchoAtTheirSizes) {
    TestWindow test;
    // QFont::family() returns the family that was asked for, not the one found, so this holds
    // whatever fonts are installed. pixelSize() is -1 for a font sized in points, so the numbers
    // also show that the size was set in pixels.
    EXPECT_EQ(test.form->STTitle->font().family(), nv7::kMinchoFamily);
    EXPECT_EQ(test.form->STTitle->font().pixelSize(), 24);
    EXPECT_EQ(test.form->SPTMemo->font().family(), nv7::kMinchoFamily);
    EXPECT_EQ(test.form->SPTMemo->font().pixelSize(), 13);
}

// Pins the values a new form starts with, before any port dialog has been shown. Other tests rely
// on some of them, such as port 1 as the current port and a link that is not ready.
TEST(MainWindowTest, DefaultsAndReferences) {
    TestWindow test;
    TRXProgAppForm& form = *test.form;
    EXPECT_EQ(form.ResWaitTime, 1000);
    EXPECT_EQ(form.UserBootMode, 1);
    EXPECT_EQ(form.fDispTxInfo, 0);
    EXPECT_EQ(form.fDispRecInfo, 0);
    EXPECT_EQ(form.fInit, 0);
    EXPECT_EQ(form.fInitScanMode, 0);
    EXPECT_EQ(form.FailClass, nv7::FailureClass::None);
    EXPECT_TRUE(form.DropFileName.isEmpty());
    EXPECT_FALSE(form.IfbFound);
    const nv7::TFlashWrConfig& c = form.FlashWrConfig;
    EXPECT_EQ(c.Port, 1);
    EXPECT_EQ(c.BaudRate, 19200);
    EXPECT_EQ(c.ParityBits, 0);
    EXPECT_EQ(c.FlowCont, 0);
    EXPECT_EQ(c.BpsMode, 1);
    EXPECT_EQ(c.teibai1, 4);
    EXPECT_EQ(c.teibai2, 2);
    // Written as a float division because a double literal 13.56 does not equal the nearest float,
    // and the comparison is exact.
    EXPECT_EQ(c.freq, 1356 / 100.0f);
    EXPECT_EQ(c.BPSspeed, 19200);
    EXPECT_EQ(c.fCPUType, 5);
    EXPECT_EQ(c.fROMSize, 11);
    EXPECT_EQ(form.DousaParams.mode, 0);
    EXPECT_EQ(form.DousaParams.second, 0);
    EXPECT_EQ(form.DousaParams.word, 0);
    EXPECT_EQ(form.DousaParams.option, 8);

    ASSERT_NE(form.Controller(), nullptr);
    // Both globals follow the form that was built, so two forms alive at once would compete for
    // them.
    EXPECT_EQ(nv7::RXProgAppForm, &form);
    EXPECT_EQ(nv7::FlashWrRXCont, form.Controller());
    // The window's display switches reach the controller.
    EXPECT_FALSE(form.Controller()->fDispDebugInfo);
    EXPECT_FALSE(form.Controller()->fDispTxInfo);
    EXPECT_FALSE(form.Controller()->fDispRecInfo);
    // The form and the controller each have a FlashWrConfig. They start out equal, and a change of
    // port has to reach both.
    EXPECT_EQ(form.Controller()->FlashWrConfig.Port, 1);
    EXPECT_FALSE(form.Controller()->LinkReady);
}

TEST(MainWindowTest, EmbeddedImageAndSoundsAreCarried) {
    TestWindow test;
    // The firmware built into the program is loaded while the form is constructed, and this leaves
    // no line in the log.
    EXPECT_TRUE(test.form->Controller()->RomDataLoaded);
    EXPECT_TRUE(test.MemoLines().isEmpty());
    for (nv7::SoundId sound : {nv7::Sound_ring5, nv7::Sound_alarm1}) {
        QFile wave(nv7::SoundEffects::ResourcePath(sound));
        ASSERT_TRUE(wave.open(QIODevice::ReadOnly)) << wave.fileName().toStdString();
        const QByteArray bytes = wave.readAll();
        // A WAVE file starts with RIFF, then four bytes of size, then WAVE, hence the four bytes
        // at offset 8. The size check rules out a file that is little more than a header.
        EXPECT_TRUE(bytes.startsWith("RIFF"));
        EXPECT_EQ(bytes.mid(8, 4), QByteArray("WAVE"));
        EXPECT_GT(bytes.size(), 1000);
    }
}

TEST(MainWindowTest, PlayingWithoutAnAudioOutputGoesOnSilently) {
    TestWindow test;
    test.form->PlayRing();
    test.form->PlayAlarm();
    test.form->PlayAlarm();
    // The counts rise with each call, so they show that the form asked for the sound, not that
    // anything was heard.
    EXPECT_EQ(test.form->Sounds().PlayCount(nv7::Sound_ring5), 1);
    EXPECT_EQ(test.form->Sounds().PlayCount(nv7::Sound_alarm1), 2);
}

// written is the expected outcome of the other two: a line is dropped only if it is not forced and
// the debug display is off.
struct WriteLogCase {
    int debug;
    bool force;
    bool written;
};

class WriteLogTest : public ::testing::TestWithParam<WriteLogCase> {};

TEST_P(WriteLogTest, WritesForcedLinesOrEveryLineWithDebug) {
    TestWindow test;
    // The switch is set on the controller, and the form's own WriteLog must obey it.
    test.form->Controller()->fDispDebugInfo = GetParam().debug != 0;
    test.form->WriteLog(QStringLiteral("line"), GetParam().force);
    EXPECT_EQ(test.MemoLines(),
              GetParam().written ? QStringList{QStringLiteral("line")} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(Table, WriteLogTest,
                         ::testing::Values(WriteLogCase{0, false, false},
                                           WriteLogCase{0, true, true},
                                           WriteLogCase{1, false, true},
                                           WriteLogCase{1, true, true}));

TEST(WriteLogLimitTest, TheThousandthLineStaysAndTheNextEmptiesTheMemoFirst) {
    TestWindow test;
    for (int i = 1; i <= 1000; ++i)
        test.form->WriteLog(QString::number(i), true);
    // The memo's own count and the text read back are both checked, because the limit is useless
    // if the two drift apart.
    EXPECT_EQ(test.form->LogMemoOf().lineCount(), 1000);
    EXPECT_EQ(test.MemoLines().size(), 1000);
    EXPECT_EQ(test.MemoLines().last(), QStringLiteral("1000"));
    test.form->WriteLog(QStringLiteral("1001"), true);
    EXPECT_EQ(test.MemoLines(), QStringList{QStringLiteral("1001")});
}

// 999 lines from the form and one from the controller make 1000, so the next line empties the
// memo. Separate counts for the two sources would let it grow further.
TEST(WriteLogLimitTest, ControllerLinesCountTowardsTheSameLimit) {
    TestWindow test;
    for (int i = 1; i <= 999; ++i)
        test.form->WriteLog(QString::number(i), true);
    test.form->Controller()->AddLog(QStringLiteral("from the controller"), true);
    EXPECT_EQ(test.MemoLines().size(), 1000);
    test.form->WriteLog(QStringLiteral("next"), true);
    EXPECT_EQ(test.MemoLines(), QStringList{QStringLiteral("next")});
}

// A memo holding one empty line and a memo holding none have the same plain text, so the number of
// lines cannot be told from an empty text.
TEST(WriteLogLimitTest, EmptyLinesAreLinesToo) {
    TestWindow test;
    test.form->WriteLog(QString(), true);
    test.form->WriteLog(QString(), true);
    test.form->WriteLog(QStringLiteral("x"), true);
    EXPECT_EQ(test.form->LogMemoOf().lineCount(), 3);
    // Two line breaks before the x show that both empty lines were kept, the first one included.
    EXPECT_EQ(test.form->SPTMemo->toPlainText(), QStringLiteral("\n\nx"));
}

// Key tests need a window that is shown and active, since Qt matches window shortcuts against the
// active window.
class ShortcutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_.form->show();
        test_.form->activateWindow();
        // Activation arrives later from the window system; keys sent before it might not reach the
        // shortcuts.
        ASSERT_TRUE(QTest::qWaitForWindowActive(test_.form.get()));
    }
    TestWindow test_;
};

TEST_F(ShortcutTest, F4ClearsTheLog) {
    test_.form->WriteLog(QStringLiteral("a"), true);
    QTest::keyClick(test_.form.get(), Qt::Key_F4);
    EXPECT_TRUE(test_.MemoLines().isEmpty());
    // The count must go back to zero with the text, or the next emptying at 1000 lines would come
    // too early.
    EXPECT_EQ(test_.form->LogMemoOf().lineCount(), 0);
}

struct UpdateKeyCase {
    const char* keys;
};

// ShortcutTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class UpdateShortcutTest : public ShortcutTest,
                           public ::testing::WithParamInterface<UpdateKeyCase> {};

TEST_P(UpdateShortcutTest, RunsTheUpdateCommandOrShowsTheLinkMessage) {
    // A new form's link is not ready, so the update command shows this message instead of
    // starting. That makes the message box a handy sign that the key reached the command.
    test_.form->Controller()->LinkMessage = QStringLiteral("R/Wモジュールが見つかりませんでした。");
    QTest::keySequence(test_.form.get(), QKeySequence(QString::fromLatin1(GetParam().keys)));
    EXPECT_EQ(test_.messages.messages,
              QStringList{QStringLiteral("R/Wモジュールが見つかりませんでした。")});

    // Disabled update commands answer no key at all.
    test_.form->setUpdateCommandsEnabled(false);
    QTest::keySequence(test_.form.get(), QKeySequence(QString::fromLatin1(GetParam().keys)));
    // Still the one message from before: the second key press added none.
    EXPECT_EQ(test_.messages.messages.size(), 1);
}

// Ctrl+U belongs to the menu item N2 and F9 to the popup item MnProgram, so both ways into the
// update are covered.
INSTANTIATE_TEST_SUITE_P(Table, UpdateShortcutTest,
                         ::testing::Values(UpdateKeyCase{"Ctrl+U"}, UpdateKeyCase{"F9"}));

// The update can be started from the tool button, the firmware menu and the log's popup. Leaving
// one of them enabled would offer an update that the other two refuse.
TEST(UpdateCommandsTest, DisablingCoversButtonMenuAndPopupItem) {
    TestWindow test;
    TRXProgAppForm& form = *test.form;
    form.setUpdateCommandsEnabled(false);
    EXPECT_FALSE(form.TB_Write->isEnabled());
    EXPECT_FALSE(form.MnFarm->menuAction()->isEnabled());
    EXPECT_FALSE(form.N2->isEnabled());
    EXPECT_FALSE(form.MnProgram->isEnabled());
    // Only the update item of the popup is switched; clearing the log remains possible.
    EXPECT_TRUE(form.MnClear->isEnabled());
    form.setUpdateCommandsEnabled(true);
    EXPECT_TRUE(form.TB_Write->isEnabled());
    EXPECT_TRUE(form.MnFarm->menuAction()->isEnabled());
}

// Calls the form's display setters directly and reads the result from the widgets, without running
// an update.
TEST(OperatorDisplayTest, WritesReachTheControls) {
    TestWindow test;
    TRXProgAppForm& form = *test.form;
    form.setStepTitle(QStringLiteral("消去中"));
    form.setAddressText(QStringLiteral("FFFC0100"));
    form.setGauge(42);
    form.setStatusText(QStringLiteral("------- Check NV7 R/W ----------"));
    EXPECT_EQ(form.STTitle->text(), QStringLiteral("消去中"));
    EXPECT_EQ(form.STAddr->text(), QStringLiteral("FFFC0100"));
    EXPECT_EQ(form.CGauge1->value(), 42);
    EXPECT_EQ(form.StatusBar->currentMessage(), QStringLiteral("------- Check NV7 R/W ----------"));
    // An empty text has to clear the status bar, not leave the previous step standing.
    form.setStatusText(QString());
    EXPECT_EQ(form.StatusBar->currentMessage(), QString());
    form.setWindowEnabled(false);
    EXPECT_FALSE(form.isEnabled());
}

// ---- drops ----------------------------------------------------------------------

QString hexRecord(int type, int address, const QByteArray& data) {
    QByteArray bytes;
    bytes.append(static_cast<char>(data.size()));
    bytes.append(static_cast<char>((address >> 8) & 0xFF));
    bytes.append(static_cast<char>(address & 0xFF));
    bytes.append(static_cast<char>(type));
    bytes.append(data);
    int sum = 0;
    for (char b : bytes)
        sum += static_cast<unsigned char>(b);
    // The outer mask matters when the low byte of the sum is 0: 0x100 - 0 is 0x100, which must
    // become 00.
    bytes.append(static_cast<char>((0x100 - (sum & 0xFF)) & 0xFF));
    return QLatin1Char(':') + QString::fromLatin1(bytes.toHex().toUpper());
}

// Builds one S-record from its type and its address and data together, because the width of the
// address depends on the type; S3 and S7 use four bytes. The checksum is the ones' complement of
// the sum. For S7 with four zero bytes the count is 05, the sum 5 and the checksum FA, which gives
// S70500000000FA.
QString sRecord(const char* type, const QByteArray& addressAndData) {
    QByteArray bytes;
    // The count covers the checksum byte as well, hence the one added.
    bytes.append(static_cast<char>(addressAndData.size() + 1));
    bytes.append(addressAndData);
    int sum = 0;
    for (char b : bytes)
        sum += static_cast<unsigned char>(b);
    bytes.append(static_cast<char>(~sum & 0xFF));
    return QLatin1String(type) + QString::fromLatin1(bytes.toHex().toUpper());
}

// Gives the drop tests a folder of their own, writers for small firmware files and a way to drop
// them on the form. The form starts with the embedded firmware loaded.
class DropTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    // Ends each line with CR LF, the last one included, and returns the full path. Writing the
    // same name again replaces the earlier file.
    QString write(const QString& name, const QStringList& lines) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
        return path;
    }
    // The type 4 record sets the upper half of the address to FFFC, so the data record at 0010
    // lands on FFFC0010. The last record, type 1, marks the end.
    QString goodHex() {
        return write(
            QStringLiteral("good.HEX"),
            {hexRecord(4, 0, QByteArray::fromHex("FFFC")),
             hexRecord(0, 0x0010, QByteArray::fromHex("DEADBEEF")), hexRecord(1, 0, QByteArray())});
    }
    // The same four bytes at the same address FFFC0010, here written out in full in the S3 record,
    // so both formats describe the same image.
    QString goodMot() {
        return write(QStringLiteral("good.mot"),
                     {sRecord("S3", QByteArray::fromHex("FFFC0010DEADBEEF")),
                      sRecord("S7", QByteArray::fromHex("00000000"))});
    }
    // Sends a real drag-enter event to see whether the form would take the files, then calls
    // WMDropFiles itself instead of sending a drop event. The enter event is judged by the
    // presence of URLs alone; whether the kind of file is right is decided later.
    void drop(const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // sendEvent returns after the event has been handled, so the event and the MIME data may
        // live on the stack.
        QApplication::sendEvent(test_.form.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), !paths.isEmpty());
        test_.form->WMDropFiles(paths);
    }

    // The image's CRC as the log shows it: four upper-case hex digits, padded with zeros, so 0x1AF
    // becomes 01AF. It is worked out from the image at the moment of the call, so call it after
    // the drop whose text is being checked.
    QString crc() {
        return QStringLiteral("%1")
            .arg(test_.form->Controller()->RomImageCrc(), 4, 16, QLatin1Char('0'))
            .toUpper();
    }

    QTemporaryDir folder_;
    TestWindow test_;
};

TEST_F(DropTest, AcceptedKindsLoadAndSayOk) {
    for (const QString& path : {goodHex(), goodMot()}) {
        test_.form->MnClearClick();
        // The embedded firmware has already set this flag. Clearing it first makes the check below
        // show that this drop set it.
        test_.form->Controller()->RomDataLoaded = false;
        drop({path});
        EXPECT_EQ(test_.form->DropFileName, path);
        // What was loaded, to be checked against what was meant.
        EXPECT_EQ(test_.MemoLines(),
                  (QStringList{QStringLiteral("OK: Read ROM Data"),
                               QStringLiteral("ファイル: ") + QFileInfo(path).fileName() +
                                   QStringLiteral("  データ: 4 バイト  CRC: ") + crc()}))
            << path.toStdString();
        EXPECT_TRUE(test_.form->Controller()->RomDataLoaded);
        EXPECT_EQ(test_.form->ImageDescription(), QStringLiteral("書込データ: ") +
                                                      QFileInfo(path).fileName() +
                                                      QStringLiteral("  CRC: ") + crc());
    }
    EXPECT_TRUE(test_.messages.messages.isEmpty());
}

// The second file is of a kind that is refused, so trying it would add an NG line; two lines show
// that it was not looked at.
TEST_F(DropTest, OnlyTheFirstOfSeveralFilesIsLoaded) {
    const QString other = write(QStringLiteral("other.txt"), {QStringLiteral("x")});
    drop({goodHex(), other});
    EXPECT_EQ(test_.form->DropFileName, folder_.filePath(QStringLiteral("good.HEX")));
    ASSERT_EQ(test_.MemoLines().size(), 2);
    EXPECT_EQ(test_.MemoLines().first(), QStringLiteral("OK: Read ROM Data"));
    EXPECT_TRUE(test_.MemoLines().last().startsWith(QStringLiteral("ファイル: good.HEX  ")));
}

TEST_F(DropTest, AnotherKindSaysNgAndChangesNothing) {
    // Taken before the drop, to show afterwards that the refusal left the description alone.
    const QString embedded = test_.form->ImageDescription();
    EXPECT_EQ(embedded, QStringLiteral("書込データ: 内蔵ファームウェア V1.0.9.00  CRC: ") + crc());
    const QString text = write(QStringLiteral("firmware.bin"), {QStringLiteral("hello")});
    ASSERT_TRUE(test_.form->Controller()->RomDataLoaded);
    drop({text});
    // Why: the kinds it takes.
    EXPECT_EQ(test_.MemoLines(),
              (QStringList{QStringLiteral("NG: Read ROM Data"),
                           QStringLiteral("firmware.bin は読み込めません。読み込めるのは Intel HEX "
                                          "(.HEX) と Motorola S-record (.MOT) のファイルです。")}));
    // The kind is refused before the image is touched, so the firmware loaded before is still
    // ready to be written.
    EXPECT_TRUE(test_.form->Controller()->RomDataLoaded);
    EXPECT_EQ(test_.form->ImageDescription(), embedded);
    EXPECT_TRUE(test_.messages.messages.isEmpty());
}

TEST_F(DropTest, BrokenRecordsOfAnAcceptedKindSayNgAndUnloadTheImage) {
    const QString broken =
        write(QStringLiteral("broken.hex"), {QStringLiteral(":04001000DEADBEEF00")});
    // The record's bytes 04 00 10 00 DE AD BE EF add up to 0x34C, so the right checksum is B4 and
    // the 00 given is wrong. The lower-case ending is accepted, so the file gets as far as its
    // records.
    drop({broken});
    // Here the reason comes first and NG after it, the other way round from a refused kind, where
    // NG is the first line.
    EXPECT_EQ(test_.MemoLines(), (QStringList{QStringLiteral("1行目: チェックサムが一致しません"),
                                              QStringLiteral("NG: Read ROM Data")}));
    // An accepted kind that turns out broken does not leave the old firmware ready for writing.
    EXPECT_FALSE(test_.form->Controller()->RomDataLoaded);
}

// At start-up the image holds the embedded firmware. A file without data
// fails like any other failed load: the image is blank and not loaded, so no
// update writes an image the operator did not choose.
TEST_F(DropTest, AFileWithoutDataSaysWhyAndUnloadsTheImage) {
    // A copy, not a reference, because the drops below change the image.
    const std::vector<std::uint8_t> embedded = test_.form->Controller()->RomImage.bytes();
    // Without this the check for a blank image at the end could pass on an image that had been
    // blank all along.
    ASSERT_TRUE(
        std::any_of(embedded.begin(), embedded.end(), [](std::uint8_t b) { return b != 0xFF; }));
    // One file has nothing but an end record, the other nothing but a line break. Neither has a
    // bad record, so the failure must come from the missing data.
    const QString endOnly = write(QStringLiteral("end_only.HEX"), {hexRecord(1, 0, QByteArray())});
    const QString empty = write(QStringLiteral("empty.mot"), {QString()});
    for (const QString& path : {endOnly, empty}) {
        SCOPED_TRACE(path.toStdString());
        // The first pass leaves the image blank, so the firmware is put back before each drop;
        // otherwise the second pass would start from what it is meant to prove.
        test_.form->Controller()->CopyRomImage(QByteArray(
            reinterpret_cast<const char*>(embedded.data()), static_cast<int>(embedded.size())));
        test_.form->MnClearClick();
        drop({path});
        EXPECT_EQ(test_.MemoLines(),
                  (QStringList{QStringLiteral("ROM領域に書き込むデータがありません"),
                               QStringLiteral("NG: Read ROM Data")}));
        EXPECT_FALSE(test_.form->Controller()->RomDataLoaded);
        const std::vector<std::uint8_t>& image = test_.form->Controller()->RomImage.bytes();
        EXPECT_TRUE(
            std::all_of(image.begin(), image.end(), [](std::uint8_t b) { return b == 0xFF; }));
        EXPECT_TRUE(test_.messages.messages.isEmpty());
    }
}

// A loaded file defines the whole image: bytes it does not mention must read 0xFF, not keep what
// the embedded firmware had there.
TEST_F(DropTest, AHexFileReplacesTheEmbeddedImageGapsAndAll) {
    drop({goodHex()});
    ASSERT_EQ(test_.MemoLines().first(), QStringLiteral("OK: Read ROM Data"));
    // The image has 262144 bytes, which is 0x40000, and begins at address FFFC0000. The file's
    // data at FFFC0010 therefore belongs at offset 0x10.
    std::vector<std::uint8_t> expected(262144, 0xFF);
    const std::uint8_t data[] = {0xDE, 0xAD, 0xBE, 0xEF};
    std::copy(std::begin(data), std::end(data), expected.begin() + 0x10);
    EXPECT_TRUE(test_.form->Controller()->RomImage.bytes() == expected);
}

TEST_F(DropTest, UnreadableFileShowsWhyAndChangesNothing) {
    // Never written, but with an accepted ending, so the form gets as far as opening it.
    const QString missing = folder_.filePath(QStringLiteral("gone.HEX"));
    drop({missing});
    ASSERT_EQ(test_.messages.messages.size(), 1);
    EXPECT_EQ(test_.messages.messages.first(), test_.form->Controller()->LastRomFileErrorText);
    // In the window's language, naming the file; the system's reason follows.
    EXPECT_TRUE(
        test_.messages.messages.first().startsWith(missing + QStringLiteral(" を開けません: ")))
        << test_.messages.messages.first().toStdString();
    EXPECT_TRUE(test_.MemoLines().isEmpty());
    // The file could not be opened, so the old image stays loaded, unlike after a file that opens
    // but holds broken records.
    EXPECT_TRUE(test_.form->Controller()->RomDataLoaded);
}

// The line under the update button says what the next update writes and
// how: after a good drop, a refused one, a broken one and the way back.
TEST_F(DropTest, TheImageLineFollowsWhatTheNextUpdateWrites) {
    nv7::TRXProgAppForm& form = *test_.form;
    // Copied before the drops, for the byte-by-byte comparison at the end.
    const std::vector<std::uint8_t> embedded = form.Controller()->RomImage.bytes();
    const QString atStart = form.ImageLine->text();
    EXPECT_EQ(atStart, QStringLiteral("書込データ: 内蔵ファームウェア (V1.0.9.00)  CRC: ") + crc() +
                           QStringLiteral("   モード: 通常"));

    // A file with a version where the firmware keeps it, and a byte in the
    // user boot area, past the embedded image's check span.
    const QString versioned =
        write(QStringLiteral("k505-test.HEX"),
              {hexRecord(4, 0, QByteArray::fromHex("FFFC")), hexRecord(0, 0x0200, "K505TEST1"),
               hexRecord(4, 0, QByteArray::fromHex("FFFF")),
               hexRecord(0, 0xC010, QByteArray::fromHex("5A")), hexRecord(1, 0, QByteArray())});
    // The version text goes to FFFC0200, offset 0x200. The byte 5A goes to FFFFC010, offset
    // 0x3C010, still inside the 0x40000 bytes of the image.
    drop({versioned});
    const QString fileLine = form.ImageLine->text();
    // The version in brackets comes from the file's data, and crc() now gives the value of the new
    // image.
    EXPECT_EQ(fileLine, QStringLiteral("書込データ: k505-test.HEX (K505TEST1)  CRC: ") + crc() +
                            QStringLiteral("   モード: 通常"));

    // Refused drops change nothing, the line included.
    drop({write(QStringLiteral("notes.txt"), {QStringLiteral("x")})});
    EXPECT_EQ(form.ImageLine->text(), fileLine);
    // No file of this name was written, so this drop fails on opening.
    drop({folder_.filePath(QStringLiteral("gone.HEX"))});
    EXPECT_EQ(form.ImageLine->text(), fileLine);

    // A broken file leaves nothing to write, and the line says so.
    drop({write(QStringLiteral("broken.hex"), {QStringLiteral(":04001000DEADBEEF00")})});
    EXPECT_TRUE(form.ImageLine->text().startsWith(QStringLiteral("書込データ: なし")))
        << form.ImageLine->text().toStdString();

    // Back to the embedded firmware, byte for byte: nothing of the file stays.
    drop({versioned});
    // Triggering a disabled action does nothing, so the checks after it would fail without telling
    // why.
    ASSERT_TRUE(form.MnEmbeddedImage->isEnabled());
    form.MnEmbeddedImage->trigger();
    EXPECT_TRUE(form.Controller()->RomDataLoaded);
    // A restore that put back only part of the image would leave the byte at 0x3C010 behind;
    // comparing every byte catches that where the CRC might not.
    EXPECT_TRUE(form.Controller()->RomImage.bytes() == embedded);
    EXPECT_EQ(form.ImageLine->text(), atStart);
    // The way back is also logged, with the same description that the form reports.
    EXPECT_EQ(test_.MemoLines().last(), form.ImageDescription());
}

TEST_F(DropTest, DropWithoutFilesLoadsNothing) {
    // The enter event must not be accepted, and WMDropFiles must cope with an empty list when it
    // is called all the same.
    drop({});
    EXPECT_TRUE(test_.form->DropFileName.isEmpty());
    EXPECT_TRUE(test_.MemoLines().isEmpty());
}

// ---- start and end -----------------------------------------------------------------

class StartupTest : public ::testing::Test {
  protected:
    // Clears the variable and the port registry, so the ports of the machine running the tests do
    // not turn up in the dialogs. The window already exists by now, as a member of the fixture; a
    // test may still set its ports here because the dialog looks them up when it opens.
    void SetUp() override {
        saved_ = qgetenv("NV7UPDATE_PORTS");
        qunsetenv("NV7UPDATE_PORTS");
        nv7::PortRegistry::instance().resetForTest({});
    }
    // Ports listed by one test must not be seen by the next, so the registry is emptied again.
    void TearDown() override {
        qputenv("NV7UPDATE_PORTS", saved_);
        nv7::PortRegistry::instance().resetForTest({});
    }
    QByteArray saved_;
    TestWindow test_;
};

TEST_F(StartupTest, CancellingThePortDialogClosesTheWindow) {
    TRXProgAppForm& form = *test_.form;
    form.show();
    QString caption;
    // Registered before FormShow, which stays inside the modal dialog until this handler has
    // clicked a button. What is needed from the dialog is copied out here, as it is not to be used
    // after it has closed.
    nv7test::OnNextModal<nv7::TOpenCom1Dlg>([&](nv7::TOpenCom1Dlg* dialog) {
        caption = dialog->windowTitle();
        QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    });
    form.FormShow();
    QApplication::processEvents();  // the close that waited for the search
    EXPECT_EQ(caption, QStringLiteral("シリアルポートのオープン"));
    // FormShow gives the window its longer title; before it the caption has neither the (E) nor
    // the model.
    EXPECT_EQ(form.windowTitle(),
              QStringLiteral("NV7 ファームウェアアップデート(E) for NV7X-K505"));
    EXPECT_FALSE(form.isVisible());
    // Closing the window also destroys the controller and clears the global pointer to it, so both
    // need a null check after a cancel.
    EXPECT_EQ(form.Controller(), nullptr);
    EXPECT_EQ(nv7::FlashWrRXCont, nullptr);
}

TEST_F(StartupTest, WithNoPortTheDialogSaysSoAndCanBeCancelled) {
    TRXProgAppForm& form = *test_.form;
    form.show();
    // Each starts as the opposite of what is expected, so the test fails if the handler never ran.
    bool saysSo = false, openEnabled = true, hiddenWriteSpeed = false;
    nv7test::OnNextModal<nv7::TOpenCom1Dlg>([&](nv7::TOpenCom1Dlg* dialog) {
        saysSo = dialog->NoPortLabel->isVisible() && dialog->RetryBtn->isVisible();
        openEnabled = dialog->OKBtn->isEnabled();
        hiddenWriteSpeed = dialog->CB_WrSpeed->isHidden() && dialog->StaticText1->isHidden();
        QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    });
    form.FormShow();
    EXPECT_TRUE(saysSo);
    EXPECT_FALSE(openEnabled);
    EXPECT_TRUE(hiddenWriteSpeed);
}

TEST_F(StartupTest, AMalformedPortsVariableIsReportedAndLeavesTheListEmpty) {
    // The second entry has no port number. The first is well formed, yet it must not be listed
    // either: one bad entry voids the whole variable.
    qputenv("NV7UPDATE_PORTS", "COM2=/tmp/two;COMx=/tmp/sim");
    // Without the variable this device would be COM1, and COM2 /tmp/two.
    nv7::PortEntry system;
    // A device found on the system, to show that a bad variable does not fall back to the devices
    // found there.
    system.path = QStringLiteral("/dev/ttyUSB0");
    nv7::PortRegistry::instance().resetForTest({system});
    TRXProgAppForm& form = *test_.form;
    form.show();
    // A filler row, so that an empty list afterwards proves the dialog was really read.
    QStringList rows{QStringLiteral("not looked at")};
    QStringList messagesBeforeTheDialog;
    bool saysNoPort = false;
    nv7test::OnNextModal<nv7::TOpenCom1Dlg>([&](nv7::TOpenCom1Dlg* dialog) {
        rows = dialog->PortRows();
        saysNoPort = dialog->NoPortLabel->isVisible();
        // Copied while the dialog is open, which shows that the report came before it and not
        // after.
        messagesBeforeTheDialog = test_.messages.messages;
        QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    });
    form.FormShow();
    EXPECT_TRUE(rows.isEmpty()) << rows.join(' ').toStdString();
    EXPECT_TRUE(saysNoPort);
    ASSERT_EQ(messagesBeforeTheDialog.size(), 1);
    const QString message = messagesBeforeTheDialog.first();
    EXPECT_TRUE(message.startsWith(QStringLiteral("NV7UPDATE_PORTS の書き方が正しくない")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("\"COMx=/tmp/sim\""))) << message.toStdString();
    // The text of the box is also the one line in the log.
    EXPECT_EQ(test_.MemoLines(), QStringList{message});
}

TEST_F(StartupTest, DialogIsFilledAsTheSearchExpects) {
    qputenv("NV7UPDATE_PORTS", "COM3=/tmp/three;COM10=/tmp/ten;COM1=/tmp/one");
    TRXProgAppForm& form = *test_.form;
    // The search speed is set on the controller and the write speed on the form, because the
    // dialog takes each from a different one of the two configurations.
    form.Controller()->FlashWrConfig.BaudRate = 38400;
    form.FlashWrConfig.BpsMode = 3;
    QStringList rows, speeds;
    QString selected, shown;
    int speedIndex = -1, writeSpeed = -1;
    bool autoCheck = true;
    nv7test::OnNextModal<nv7::TOpenCom1Dlg>([&](nv7::TOpenCom1Dlg* dialog) {
        rows = dialog->PortRows();
        for (int i = 0; i < dialog->CB_WrSpeed->count(); ++i)
            speeds << dialog->CB_WrSpeed->itemText(i);
        writeSpeed = dialog->CB_WrSpeed->currentIndex();
        // The list may have no current item; an empty text then fails the comparison instead of
        // following a null pointer.
        selected =
            dialog->LBComPort->currentItem() ? dialog->LBComPort->currentItem()->text() : QString();
        shown = dialog->STComPort->text();
        speedIndex = dialog->SpeedIndex();
        autoCheck = dialog->CBAutoCheck->isChecked();
        QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    });
    form.show();
    form.FormShow();
    // The rows are sorted as text, not by number or by their order in the variable, so COM10
    // stands before COM3.
    EXPECT_EQ(rows,
              (QStringList{"COM1(NV7UPDATE_PORTS - /tmp/one)", "COM10(NV7UPDATE_PORTS - /tmp/ten)",
                           "COM3(NV7UPDATE_PORTS - /tmp/three)"}));
    EXPECT_EQ(selected, QStringLiteral("COM1(NV7UPDATE_PORTS - /tmp/one)"));  // the port set: COM1
    EXPECT_EQ(shown, selected);
    EXPECT_EQ(speedIndex, 2);  // 38400
    EXPECT_EQ(speeds, (QStringList{"9600bps", "19.2kbps", "38.4kbps", "115.2kbps"}));
    // BpsMode 3 is used as the position in the list of write speeds, counted from 0, so it selects
    // 115.2kbps.
    EXPECT_EQ(writeSpeed, 3);
    EXPECT_FALSE(autoCheck);
}

TEST_F(StartupTest, NothingAnsweringDisablesTheUpdateCommands) {
    qputenv("NV7UPDATE_PORTS", "COM1=/tmp/one");
    TRXProgAppForm& form = *test_.form;
    form.show();
    // Accepts the dialog as it stands. The test port opens, but nothing answers on it, so the
    // search runs to its end without a result.
    nv7test::OnNextModal<nv7::TOpenCom1Dlg>(
        [](nv7::TOpenCom1Dlg* dialog) { QTest::mouseClick(dialog->OKBtn, Qt::LeftButton); });
    form.FormShow();
    // Unlike a cancel, a search without a result keeps the window and its controller; only the
    // update is switched off.
    ASSERT_NE(form.Controller(), nullptr);
    EXPECT_FALSE(form.Controller()->LinkReady);
    EXPECT_FALSE(form.TB_Write->isEnabled());
    EXPECT_FALSE(form.N2->isEnabled());
    EXPECT_EQ(form.Controller()->LinkMessage,
              QStringLiteral("R/Wモジュールが見つかりませんでした。"));
    EXPECT_EQ(test_.MemoLines(), (QStringList{"R/Wモジュールが見つかりませんでした。",
                                              "R/Wの接続を確認してください。"}));
    // The search must not leave its progress text in the status bar.
    EXPECT_EQ(form.StatusBar->currentMessage(), QString());
    // The four speeds of the one-port search were tried on COM1.
    EXPECT_EQ(test_.port->portName(), QStringLiteral("COM1"));
    EXPECT_EQ(test_.port->baudRate(), 9600);
}

// A search that finds nothing ends with a box in the window's language (the
// log keeps its Japanese lines); a port that would not open has already said
// so in its own box, and the search adds no second one. In re-write mode the
// port's open and the board's search are one operation: one box too.
TEST_F(StartupTest, ASearchThatFindsNothingTellsItOnceInTheWindowsLanguage) {
    qputenv("NV7UPDATE_PORTS", "COM1=/tmp/one");
    // box is the beginning of the expected message; what follows it is not compared.
    struct Case {
        bool english;
        bool portOpens;
        bool reWrite;
        const char* box;
    };
    const Case cases[] = {
        {false, true, false,
         "R/Wモジュールが見つかりませんでした。\nR/Wの接続を確認してください。"},
        {true, true, false, "No R/W module was found.\nCheck the R/W's connection."},
        {false, false, false, "COM1がオープン出来ません!!"},
        {true, false, false, "Cannot open COM1!!"},
        {false, false, true, "COM1がオープン出来ません!!"},
    };
    TRXProgAppForm& form = *test_.form;
    form.show();
    // The cases share one form, so the port's behaviour, the mode, the messages and the memo are
    // set anew in each pass.
    for (const Case& c : cases) {
        QTranslator english;
        if (c.english) {
            ASSERT_TRUE(english.load(QStringLiteral(":/i18n/nv7update_en.qm")));
            QCoreApplication::installTranslator(&english);
        }
        test_.port->failOpen = !c.portOpens;
        form.Controller()->ReWriteMode = c.reWrite;
        test_.messages.messages.clear();
        form.SPTMemo->clear();
        // Read from the test clock, so the time measured below is what the search spent waiting,
        // not how fast the machine is.
        const std::uint64_t start = test_.clock.now();
        nv7test::OnNextModal<nv7::TOpenCom1Dlg>(
            [](nv7::TOpenCom1Dlg* dialog) { QTest::mouseClick(dialog->OKBtn, Qt::LeftButton); });
        form.MnSearchPort->trigger();
        // Taken out as soon as the command has returned, so the next case starts in Japanese
        // again.
        if (c.english)
            QCoreApplication::removeTranslator(&english);
        ASSERT_EQ(test_.messages.messages.size(), 1)
            << c.english << c.portOpens << c.reWrite
            << test_.messages.messages.join('|').toStdString();
        EXPECT_TRUE(test_.messages.messages[0].startsWith(QString::fromUtf8(c.box)))
            << test_.messages.messages[0].toStdString();
        // A port that does not open is done with at once.
        if (!c.portOpens) {
            // Less than one second in all: after a failed open the search must not go on to wait
            // for answers.
            EXPECT_LT(test_.clock.now() - start, 1000u);
        }
        // The closing log lines and the disabled button belong to a normal search. In re-write
        // mode the link counts as ready, so they are not checked there.
        if (!c.reWrite) {
            // Takes the last two lines, whatever was logged before them. They are Japanese in the
            // English case too.
            EXPECT_EQ(test_.MemoLines().mid(test_.MemoLines().size() - 2),
                      (QStringList{"R/Wモジュールが見つかりませんでした。",
                                   "R/Wの接続を確認してください。"}));
            EXPECT_FALSE(form.TB_Write->isEnabled());
        }
    }
}

TEST_F(StartupTest, ReWriteModeOpensThePortAndLooksForTheBoardOnly) {
    qputenv("NV7UPDATE_PORTS", "COM4=/tmp/four");
    TRXProgAppForm& form = *test_.form;
    // Set on the controller before FormShow, since the mode decides what the search does once the
    // dialog is accepted.
    form.Controller()->ReWriteMode = true;
    form.show();
    nv7test::OnNextModal<nv7::TOpenCom1Dlg>(
        [](nv7::TOpenCom1Dlg* dialog) { QTest::mouseClick(dialog->OKBtn, Qt::LeftButton); });
    form.FormShow();
    ASSERT_NE(form.Controller(), nullptr);
    EXPECT_TRUE(form.Controller()->LinkReady);  // re-write mode is always ready
    // Being ready and having found the board are separate: the update is allowed here although no
    // board answered.
    EXPECT_FALSE(form.IfbFound);
    // Port 1 was set before and is not in the list. The handler only clicks OK, so the dialog
    // itself must have selected the one row it had.
    EXPECT_EQ(form.Controller()->FlashWrConfig.Port, 4);
    EXPECT_EQ(test_.port->portName(), QStringLiteral("COM4"));
    EXPECT_EQ(test_.MemoLines().first(),
              QStringLiteral("再書き込みモードで、ファームのアップデートを実行します。"));
    EXPECT_TRUE(form.TB_Write->isEnabled());
    // The mode shows under the update button, not only in the log.
    EXPECT_TRUE(form.ImageLine->text().endsWith(QStringLiteral("モード: 再書込み")))
        << form.ImageLine->text().toStdString();
}

// After an NG the update stays off; the ファイル menu's search brings the port
// dialog back, and the commands follow what it finds, as at start.
TEST_F(StartupTest, SearchingAgainFollowsTheNewResultAndACancelKeepsTheWindow) {
    qputenv("NV7UPDATE_PORTS", "COM4=/tmp/four");
    TRXProgAppForm& form = *test_.form;
    form.show();
    form.setUpdateCommandsEnabled(false);  // as an NG leaves them
    ASSERT_TRUE(form.File1->actions().contains(form.MnSearchPort));

    // Changes the mode in the dialog and then cancels; a cancelled dialog must leave the
    // controller's mode as it was.
    nv7test::OnNextModal<nv7::TOpenCom1Dlg>([](nv7::TOpenCom1Dlg* dialog) {
        dialog->ApplyReWriteMode(true);
        QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    });
    form.MnSearchPort->trigger();
    // A close put off until after the search would run here, so the window still being visible
    // afterwards shows that none was waiting.
    QApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    ASSERT_NE(form.Controller(), nullptr);
    EXPECT_FALSE(form.Controller()->ReWriteMode);
    // A cancelled search gives no new result, so the commands stay off as they were.
    EXPECT_FALSE(form.TB_Write->isEnabled());

    // Re-write mode needs no answer: the update comes back.
    form.Controller()->ReWriteMode = true;
    nv7test::OnNextModal<nv7::TOpenCom1Dlg>(
        [](nv7::TOpenCom1Dlg* dialog) { QTest::mouseClick(dialog->OKBtn, Qt::LeftButton); });
    form.MnSearchPort->trigger();
    EXPECT_TRUE(form.Controller()->LinkReady);
    EXPECT_TRUE(form.TB_Write->isEnabled());
    EXPECT_TRUE(form.N2->isEnabled());

    // A normal search that finds nothing turns it off again.
    form.Controller()->ReWriteMode = false;
    nv7test::OnNextModal<nv7::TOpenCom1Dlg>(
        [](nv7::TOpenCom1Dlg* dialog) { QTest::mouseClick(dialog->OKBtn, Qt::LeftButton); });
    form.MnSearchPort->trigger();
    // The ready state of the earlier re-write run must not survive a normal search that found
    // nothing.
    EXPECT_FALSE(form.Controller()->LinkReady);
    EXPECT_FALSE(form.TB_Write->isEnabled());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.ImageLine->text().endsWith(QStringLiteral("モード: 通常")))
        << form.ImageLine->text().toStdString();
}

// The port dialog leaves the window's menu bar in view and shows its rows
// whole, however long the device's path.
TEST_F(StartupTest, ThePortDialogKeepsClearOfTheMenuAndShowsLongRowsWhole) {
    qputenv("NV7UPDATE_PORTS",
            "COM1=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0;COM2=/tmp/two");
    TRXProgAppForm& form = *test_.form;
    form.show();
    // Window positions are dependable only once the window is on the screen, and the dialog is
    // placed in relation to it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QRect dialogFrame;
    int listWidth = 0, widest = 0;
    nv7test::OnNextModal<nv7::TOpenCom1Dlg>([&](nv7::TOpenCom1Dlg* dialog) {
        dialogFrame = dialog->frameGeometry();
        listWidth = dialog->LBComPort->viewport()->width();
        for (const QString& row : dialog->PortRows())
            widest = std::max(widest, dialog->LBComPort->fontMetrics().horizontalAdvance(row));
        QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    });
    // With false as the second argument a cancel leaves the window open, as the last check
    // confirms.
    form.OpenPortDialog(0, false);
    // The lower edge of the menu bar in screen coordinates, the same system in which the dialog's
    // frame is given.
    const int menuBottom = form.menuBar()->mapToGlobal(QPoint(0, form.menuBar()->height())).y();
    EXPECT_GE(dialogFrame.top(), menuBottom);
    // Guards the test itself: if the long row came out at 340 pixels or less, the width check
    // after it would show little.
    EXPECT_GT(widest, 340);
    EXPECT_GE(listWidth, widest);
    EXPECT_TRUE(form.isVisible()) << "a cancel that was asked not to close";
}

// Adds nothing to the start-up fixture; it gives the port setting tests a suite name of their own.
class PortSettingTest : public StartupTest {};

TEST_F(PortSettingTest, ChoosingTheSamePortDoesNothing) {
    qputenv("NV7UPDATE_PORTS", "COM1=/tmp/one;COM5=/tmp/five");
    // With debug on, an attempt to open the port would be logged, so the empty memo below means
    // that there was none.
    test_.form->Controller()->fDispDebugInfo = true;
    nv7test::OnNextModal<nv7::TPortSetDlg>([](nv7::TPortSetDlg* dialog) {
        EXPECT_EQ(dialog->ComComboBox1->currentText(), QStringLiteral("COM1"));
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    test_.form->MnSetCOMPortClick();
    EXPECT_TRUE(test_.MemoLines().isEmpty());
    // The test port counts its opens; choosing the port already set must not open it again.
    EXPECT_EQ(test_.port->opens, 0);
}

// port is the number expected afterwards in both configurations. It stays 1 when the open fails.
struct PortChangeCase {
    bool opens;
    int debug;
    const char* line;  // empty: none shown
    int port;
};

class PortChangeTest : public StartupTest, public ::testing::WithParamInterface<PortChangeCase> {};

TEST_P(PortChangeTest, OpensTheChosenPortAndLogsTheOutcome) {
    const PortChangeCase& c = GetParam();
    qputenv("NV7UPDATE_PORTS", "COM1=/tmp/one;COM5=/tmp/five");
    // Set before the dialog, because the port is opened as soon as the choice is accepted.
    test_.port->failOpen = !c.opens;
    test_.form->Controller()->fDispDebugInfo = c.debug != 0;
    QStringList listed;
    nv7test::OnNextModal<nv7::TPortSetDlg>([&](nv7::TPortSetDlg* dialog) {
        for (int i = 0; i < dialog->ComComboBox1->count(); ++i)
            listed << dialog->ComComboBox1->itemText(i);
        dialog->ComComboBox1->setCurrentText(QStringLiteral("COM5"));
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    test_.form->MnSetCOMPortClick();
    EXPECT_EQ(listed, (QStringList{"COM1", "COM5"}));
    // An empty text in the table stands for an empty memo, not for a memo with one empty line.
    EXPECT_EQ(test_.MemoLines(),
              c.line[0] ? QStringList{QString::fromLatin1(c.line)} : QStringList());
    // Both copies of the port number must agree: they move together on success, and both keep the
    // old port after a failure.
    EXPECT_EQ(test_.form->FlashWrConfig.Port, c.port);
    EXPECT_EQ(test_.form->Controller()->FlashWrConfig.Port, c.port);
    // A failed open is told in a message box; a successful one shows none, whether debug is on or
    // off.
    EXPECT_EQ(test_.messages.messages.size(), c.opens ? 0 : 1);
}

// The outcome line is a debug line, so with debug off the port changes without a word in the log.
INSTANTIATE_TEST_SUITE_P(Table, PortChangeTest,
                         ::testing::Values(PortChangeCase{true, 1, "Open COM5 : OK", 5},
                                           PortChangeCase{true, 0, "", 5},
                                           PortChangeCase{false, 1, "Open COM5 : NG", 1}));

TEST(ClosingTest, CloseDestroysTheControllerAndTheSounds) {
    TestWindow test;
    test.form->show();
    EXPECT_TRUE(test.form->close());
    EXPECT_EQ(test.form->Controller(), nullptr);
    EXPECT_EQ(nv7::FlashWrRXCont, nullptr);
    EXPECT_FALSE(test.form->Sounds().IsOpen());
    // Commands after the close do nothing rather than crash.
    test.form->TB_WriteClick();
    // With a controller, a missing file brings up a message that it cannot be opened. The empty
    // list of messages shows that the call stopped before trying.
    test.form->LoadDroppedFile(QStringLiteral("/nonexistent.HEX"));
    EXPECT_TRUE(test.messages.messages.isEmpty());
}

TEST(ClosingTest, ACloseDuringARunningOperationWaitsForItsEnd) {
    TestWindow test;
    test.form->show();
    {
        // While this object lives the form counts as busy. A close is refused but remembered, and
        // carried out from the event loop once the block has ended, hence the processEvents below.
        TRXProgAppForm::BusyScope busy(*test.form);
        EXPECT_FALSE(test.form->close());
        // The controller must survive the refused close, because the running operation is still
        // using it.
        EXPECT_NE(test.form->Controller(), nullptr);
    }
    QApplication::processEvents();
    EXPECT_FALSE(test.form->isVisible());
    EXPECT_EQ(test.form->Controller(), nullptr);
}

TEST(ClosingTest, FileExitClosesTheWindow) {
    TestWindow test;
    test.form->show();
    test.form->FileExit1->trigger();
    EXPECT_FALSE(test.form->isVisible());
}

TEST(AboutCommandTest, ShowsTheAboutBoxModally) {
    TestWindow test;
    QString version;
    // The about box is modal, so the trigger below returns only after this click; the version text
    // is copied out before it.
    nv7test::OnNextModal<nv7::TAboutBox>([&](nv7::TAboutBox* box) {
        version = box->Version->text();
        QTest::mouseClick(box->OKButton, Qt::LeftButton);
    });
    test.form->HelpAbout1->trigger();
    EXPECT_EQ(version, QStringLiteral("NV7Update   Version 1.0.9.0"));
}

}  // namespace
