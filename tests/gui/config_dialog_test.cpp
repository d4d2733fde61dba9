/*
 * Drives the settings dialog with real key strokes and checks what it shows and what it gives
 * back. Most tests follow one path: LoadSettings fills the controls, a control may be changed, and
 * TakeConfig and TakeWindowSettings convert the controls into records again. Tables of cases cover
 * conversion, out-of-range codes and number formats. The two command tests at the end open the
 * dialog from a main window and check that OK reaches both the window's settings and the
 * controller's copy, while Cancel reaches neither.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <cstdint>
#include <limits>

#include "GuiTestSupport.h"
#include "dialogs/Config1.h"

namespace {

using nv7::ConfigWindowSettings;
using nv7::TConfigDlg;
using nv7::TFlashWrConfig;

// What the dialog gives back: the settings record and the window's own.
struct Taken {
    TFlashWrConfig config;
    ConfigWindowSettings window;
};

// Both records are read from the same dialog state, so a case can check a field of either one
// through a single getter.
Taken take(const TConfigDlg& dialog) {
    return {dialog.TakeConfig(), dialog.TakeWindowSettings()};
}

// The number fields wrap a line edit, which is the widget that takes the keys. Selecting
// everything first makes the typed text replace the old value instead of joining it. The assertion
// returns from this helper only, so the calling test goes on after a failure.
void typeInto(QWidget* edit, const QString& text) {
    auto* line = edit->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, text);
}

// Works on an editable combo box only, since lineEdit() is null on any other. The text goes in as
// keys rather than by setting an index, so the dialog has to match it to an item itself.
void typeIntoCombo(QComboBox* box, const QString& text) {
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
}

using Getter = double (*)(const Taken&);

// One table row: the text typed into a control and the value expected from the getter. Double
// serves as the common type because it holds each int32, uint8 and float value exactly, so the
// results can be compared with plain equality.
struct TakeBackCase {
    const char* control;
    const char* typed;
    Getter field;
    double expected;
};

double teibai1(const Taken& s) {
    return s.config.teibai1;
}
double teibai2(const Taken& s) {
    return s.config.teibai2;
}
double speed(const Taken& s) {
    return s.config.BPSspeed;
}
double resTime(const Taken& s) {
    return s.window.ResWaitTime;
}
double freq(const Taken& s) {
    return s.config.freq;
}
double cpu(const Taken& s) {
    return s.config.fCPUType;
}
double romSize(const Taken& s) {
    return s.config.fROMSize;
}

// Each row gets a fresh dialog loaded with default records, so no row depends on the text typed by
// another.
class TakeBackTest : public ::testing::TestWithParam<TakeBackCase> {};

TEST_P(TakeBackTest, ConvertsTheTypedValue) {
    const TakeBackCase& c = GetParam();
    TConfigDlg dialog;
    dialog.LoadSettings(TFlashWrConfig{}, ConfigWindowSettings{});
    // Controls are found by object name, so the names in the table must match those set in the
    // dialog. The type of the widget found then decides how the text is typed.
    QWidget* control = dialog.findChild<QWidget*>(QLatin1String(c.control));
    ASSERT_NE(control, nullptr) << c.control;
    if (auto* box = qobject_cast<QComboBox*>(control))
        typeIntoCombo(box, QString::fromUtf8(c.typed));
    else
        typeInto(control, QString::fromUtf8(c.typed));
    EXPECT_EQ(c.field(take(dialog)), c.expected) << c.control << " = " << c.typed;
}

// Both limits convert to double without rounding, so the rows that expect them compare exactly.
constexpr double kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr double kInt32Min = std::numeric_limits<std::int32_t>::min();

// A ratio of 300 is 0x12C, whose low byte 0x2C is 44; 258.7 becomes 258 and then 2; -1 wraps to
// 255, while -0.7 is cut to 0 first. The 32-bit fields do not wrap: 1e12 stops at the largest
// int32 and -1e12 at the smallest. RX999 matches no item and yields 5, the same type as RX231,
// whereas an unmatched ROM size yields -1.
INSTANTIATE_TEST_SUITE_P(
    Table, TakeBackTest,
    ::testing::Values(
        // ratios: truncated toward zero, low 8 bits kept
        TakeBackCase{"EdTeibai1", "300", teibai1, 44}, TakeBackCase{"EdTeibai1", "4.9", teibai1, 4},
        TakeBackCase{"EdTeibai1", "256", teibai1, 0}, TakeBackCase{"EdTeibai1", "-1", teibai1, 255},
        TakeBackCase{"EdTeibai1", "-0.7", teibai1, 0},
        TakeBackCase{"EdTeibai2", "258.7", teibai2, 2},
        // 32-bit fields: truncated toward zero
        TakeBackCase{"EdSpeed", "19200.9", speed, 19200},
        TakeBackCase{"EdSpeed", "-5.5", speed, -5},
        TakeBackCase{"EdSpeed", "1e12", speed, kInt32Max},
        TakeBackCase{"EdSpeed", "-1e12", speed, kInt32Min},
        TakeBackCase{"EdResTime", "1500.99", resTime, 1500},
        // frequency: single precision
        TakeBackCase{"EdFreq", "12.3456789", freq, static_cast<double>(12.3456789f)},
        TakeBackCase{"EdFreq", "20", freq, 20.0},
        // CPU type by item, typed text matched without regard to case
        TakeBackCase{"CBSelCPU", "RX630", cpu, 6}, TakeBackCase{"CBSelCPU", "RX63T", cpu, 7},
        TakeBackCase{"CBSelCPU", "RX231", cpu, 5}, TakeBackCase{"CBSelCPU", "rx63t", cpu, 7},
        TakeBackCase{"CBSelCPU", "RX999", cpu, 5},
        // ROM size: the item index is the code; no item gives −1
        TakeBackCase{"CBRomSize", "4K", romSize, 0}, TakeBackCase{"CBRomSize", "256K", romSize, 11},
        TakeBackCase{"CBRomSize", "2M", romSize, 18},
        TakeBackCase{"CBRomSize", "3M", romSize, -1}));

// The type loaded and the type given back are kept apart because they differ for a type without an
// item.
struct CpuShowCase {
    std::int32_t type;
    const char* shown;
    std::int32_t back;
};

class CpuShowTest : public ::testing::TestWithParam<CpuShowCase> {};

TEST_P(CpuShowTest, ShowsTheItemAndGivesTheTypeBack) {
    TFlashWrConfig config;
    config.fCPUType = GetParam().type;
    TConfigDlg dialog;
    dialog.LoadSettings(config, ConfigWindowSettings{});
    EXPECT_EQ(dialog.CBSelCPU->currentText(), QString::fromLatin1(GetParam().shown));
    EXPECT_EQ(dialog.TakeConfig().fCPUType, GetParam().back);
}

// Types 2 and -1 have no item of their own: the dialog shows RX231 for them and gives back 5, so
// the unknown type is not kept.
INSTANTIATE_TEST_SUITE_P(Table, CpuShowTest,
                         ::testing::Values(CpuShowCase{6, "RX630", 6}, CpuShowCase{7, "RX63T", 7},
                                           CpuShowCase{5, "RX231", 5}, CpuShowCase{2, "RX231", 5},
                                           CpuShowCase{-1, "RX231", 5}));

// An empty shown text stands for a code outside the list, for which no item is selected.
struct RomShowCase {
    std::int32_t code;
    const char* shown;
};

class RomShowTest : public ::testing::TestWithParam<RomShowCase> {};

TEST_P(RomShowTest, ShowsTheCodeAsItemIndex) {
    TFlashWrConfig config;
    config.fROMSize = GetParam().code;
    TConfigDlg dialog;
    dialog.LoadSettings(config, ConfigWindowSettings{});
    EXPECT_EQ(dialog.CBRomSize->currentText(), QString::fromLatin1(GetParam().shown));
    // The first character of an empty string is the terminating zero, so this picks -1 for the
    // codes without an item: 18 comes back as 18, but 19 comes back as -1.
    EXPECT_EQ(dialog.TakeConfig().fROMSize, GetParam().shown[0] ? GetParam().code : -1);
}

// Code 18 is the highest one here with an item, and 19 and -1 lie just outside the list at either
// end.
INSTANTIATE_TEST_SUITE_P(Table, RomShowTest,
                         ::testing::Values(RomShowCase{0, "4K"}, RomShowCase{11, "256K"},
                                           RomShowCase{16, "1M"}, RomShowCase{17, "1.5M"},
                                           RomShowCase{18, "2M"}, RomShowCase{19, ""},
                                           RomShowCase{-1, ""}));

// The pointer to member ties a check box to its field, so one test body can both set the field
// before loading and read it after taking the settings back.
struct SwitchCase {
    const char* control;
    std::int32_t ConfigWindowSettings::*field;
};

class SwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTest, TickedWhenNonZeroAndBackAsOneOrZero) {
    // The values 7 and -3 show that the number itself is lost: each non-zero value ticks the box,
    // and a ticked box gives back 1.
    for (const std::int32_t value : {0, 1, 7, -3}) {
        ConfigWindowSettings window;
        window.*(GetParam().field) = value;
        TConfigDlg dialog;
        dialog.LoadSettings(TFlashWrConfig{}, window);
        auto* box = dialog.findChild<QCheckBox*>(QLatin1String(GetParam().control));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), value != 0) << GetParam().control << " " << value;
        EXPECT_EQ(dialog.TakeWindowSettings().*(GetParam().field), value != 0 ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SwitchTest,
    ::testing::Values(SwitchCase{"CBDispDebugInfo", &ConfigWindowSettings::fDispDebugInfo},
                      SwitchCase{"CBDispTxInfo", &ConfigWindowSettings::fDispTxInfo},
                      SwitchCase{"CBDispRecInfo", &ConfigWindowSettings::fDispRecInfo},
                      SwitchCase{"CBInit", &ConfigWindowSettings::fInit},
                      SwitchCase{"CBInitScanMode", &ConfigWindowSettings::fInitScanMode}));

// BpsMode is the position of the button in the group, so index 2 must check 38.4kbps and come back
// as 2. The order of the texts here is therefore part of what is tested.
TEST(ConfigDialogTest, SpeedGroupIndexBothWays) {
    const QStringList texts = {"9600bps", "19.2kbps", "38.4kbps", "56.7kbps", "115.2kbps"};
    for (int index = 0; index < texts.size(); ++index) {
        TFlashWrConfig config;
        config.BpsMode = index;
        TConfigDlg dialog;
        dialog.LoadSettings(config, ConfigWindowSettings{});
        ASSERT_NE(dialog.RGProgSpeed->checkedButton(), nullptr);
        EXPECT_EQ(dialog.RGProgSpeed->checkedButton()->text(), texts[index]);
        EXPECT_EQ(dialog.TakeConfig().BpsMode, index);
    }
    // An index without a button leaves the whole group unchecked, and the dialog then gives back
    // -1 rather than the 9 it was loaded with.
    TFlashWrConfig outside;
    outside.BpsMode = 9;
    TConfigDlg dialog;
    dialog.LoadSettings(outside, ConfigWindowSettings{});
    EXPECT_EQ(dialog.RGProgSpeed->checkedButton(), nullptr);
    EXPECT_EQ(dialog.TakeConfig().BpsMode, -1);
}

// Every field of the record comes back as it went in, the ones the dialog
// does not show (the port and its line) included.
TEST(ConfigDialogTest, UntouchedDialogGivesEverySettingBack) {
    // The values differ from each other where the fields allow it, so that two fields swapped on
    // the way in or out would be noticed.
    TFlashWrConfig config;
    config.Port = 9;
    config.BaudRate = 115200;
    config.ParityBits = 2;
    config.FlowCont = 1;
    config.BpsMode = 3;
    config.freq = 13.555f;  // more decimals than the field shows
    config.teibai1 = 8;
    config.teibai2 = 4;
    config.BPSspeed = 115200;
    config.fCPUType = 7;
    config.fROMSize = 14;
    ConfigWindowSettings window;
    window.fDispTxInfo = 1;
    window.ResWaitTime = 2500;
    window.fInit = 1;
    TConfigDlg dialog;
    dialog.LoadSettings(config, window);
    const Taken back = take(dialog);
    EXPECT_EQ(back.config.Port, 9);
    EXPECT_EQ(back.config.BaudRate, 115200);
    EXPECT_EQ(back.config.ParityBits, 2);
    EXPECT_EQ(back.config.FlowCont, 1);
    EXPECT_EQ(back.config.BpsMode, 3);
    // Reading the value back from the displayed two decimals would lose the third one, so equality
    // here means that an untouched field keeps its loaded precision.
    EXPECT_EQ(back.config.freq, 13.555f);
    EXPECT_EQ(back.config.teibai1, 8);
    EXPECT_EQ(back.config.teibai2, 4);
    EXPECT_EQ(back.config.BPSspeed, 115200);
    EXPECT_EQ(back.config.fCPUType, 7);
    EXPECT_EQ(back.config.fROMSize, 14);
    EXPECT_EQ(back.window.fDispDebugInfo, 0);
    EXPECT_EQ(back.window.fDispTxInfo, 1);
    EXPECT_EQ(back.window.fDispRecInfo, 0);
    EXPECT_EQ(back.window.ResWaitTime, 2500);
    EXPECT_EQ(back.window.fInit, 1);
    EXPECT_EQ(back.window.fInitScanMode, 0);
}

// The records are default-constructed, so the numbers expected here are their defaults as
// displayed: the frequency with two decimals, the ratio and the speed without any.
TEST(ConfigDialogTest, TextsAndFormats) {
    TConfigDlg dialog;
    dialog.LoadSettings(TFlashWrConfig{}, ConfigWindowSettings{});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("環境設定"));
    EXPECT_EQ(dialog.PageControl1->currentIndex(), 0);
    EXPECT_EQ(dialog.PageControl1->tabText(0), QStringLiteral("マイコン設定"));
    EXPECT_EQ(dialog.PageControl1->tabText(1), QStringLiteral("プログラム設定"));
    EXPECT_EQ(dialog.EdFreq->findChild<QLineEdit*>()->text(), QStringLiteral("13.56"));
    EXPECT_EQ(dialog.EdTeibai1->findChild<QLineEdit*>()->text(), QStringLiteral("4"));
    EXPECT_EQ(dialog.EdSpeed->findChild<QLineEdit*>()->text(), QStringLiteral("19200"));
    EXPECT_EQ(dialog.CBInitScanMode->text(), QStringLiteral("初期化（ScanMode　J717QS）"));
    EXPECT_EQ(dialog.OKBtn->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.CancelBtn->text(), QStringLiteral("キャンセル"));
}

TEST(ConfigDialogTest, UpDownArrowsStepTheValue) {
    TConfigDlg dialog;
    dialog.LoadSettings(TFlashWrConfig{}, ConfigWindowSettings{});
    // One step is 1 for a ratio and 0.01 for the frequency: from the defaults, 4 plus two steps is
    // 6, and 13.56 minus one step is 13.55.
    dialog.EdTeibai1->stepBy(2);
    dialog.EdFreq->stepBy(-1);
    const TFlashWrConfig back = dialog.TakeConfig();
    EXPECT_EQ(back.teibai1, 6);
    EXPECT_EQ(back.freq, 13.55f);
}

TEST(ConfigCommandTest, OkTakesTheSettingsIntoWindowAndController) {
    nv7test::TestWindow window;
    auto& form = *window.form;
    // A port the dialog does not show stays the window's, and the controller's.
    form.FlashWrConfig.Port = 9;
    // The action has to be armed before the command is called, because the modal dialog holds the
    // call until it is closed. The captions play no part; the dialog is recognised by its type.
    nv7test::OnNextModal<TConfigDlg>([](TConfigDlg* dialog) {
        typeInto(dialog->EdTeibai1, QStringLiteral("300"));
        typeInto(dialog->EdResTime, QStringLiteral("2000.5"));
        dialog->CBSelCPU->setCurrentIndex(0);  // RX630
        dialog->CBDispDebugInfo->setChecked(true);
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    form.MnSetConfigClick();
    EXPECT_EQ(form.FlashWrConfig.teibai1, 44);
    EXPECT_EQ(form.ResWaitTime, 2000);
    EXPECT_EQ(form.FlashWrConfig.fCPUType, 6);
    EXPECT_EQ(form.FlashWrConfig.Port, 9);
    EXPECT_EQ(form.CurrentWindowSettings().fDispDebugInfo, 1);
    nv7::TFlashWrRXCont& link = *form.Controller();
    // Port 9 was set in the window's record only, so finding it here shows that the command copies
    // the whole record to the controller, not just the fields the dialog edits.
    EXPECT_EQ(link.FlashWrConfig.Port, 9);
    EXPECT_EQ(link.FlashWrConfig.teibai1, 44);
    EXPECT_EQ(link.FlashWrConfig.fCPUType, 6);
    EXPECT_TRUE(link.fDispDebugInfo);
    EXPECT_FALSE(link.fDispTxInfo);
    // The device code follows the CPU type.
    nv7::RomWindow expected;
    // The expected window is computed with the same function for type 6 and the current ROM size,
    // so the test checks that the controller follows the settings without repeating the device
    // table.
    nv7::SetCpuRomSize(expected, 6, form.FlashWrConfig.fROMSize);
    EXPECT_EQ(link.DeviceCode, expected.DeviceCode);
    EXPECT_EQ(link.RomStart, expected.RomStart);
}

TEST(ConfigCommandTest, CancelChangesNothing) {
    nv7test::TestWindow window;
    auto& form = *window.form;
    // The window and the controller each hold a copy of the ratio. Both are noted beforehand and
    // compared separately, so neither default has to be assumed.
    const std::uint8_t windowRatio = form.FlashWrConfig.teibai1;
    const std::uint8_t controllerRatio = form.Controller()->FlashWrConfig.teibai1;
    nv7test::OnNextModal<TConfigDlg>([](TConfigDlg* dialog) {
        typeInto(dialog->EdTeibai1, QStringLiteral("9"));
        QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    });
    form.MnSetConfigClick();
    EXPECT_EQ(form.FlashWrConfig.teibai1, windowRatio);
    EXPECT_EQ(form.Controller()->FlashWrConfig.teibai1, controllerRatio);
}

// The value goes in as a number, not as keys, so this table checks the formatting direction only.
struct ShownNumberCase {
    double value;
    nv7::UpDownNumberEdit::Format format;
    const char* shown;
};

class NumberEditShowsPlainNumbers : public ::testing::TestWithParam<ShownNumberCase> {};

// The fields carry speeds and wait times in the hundreds of thousands: they
// must read as the operator typed them, never in exponent form.
TEST_P(NumberEditShowsPlainNumbers, TextAndValue) {
    const ShownNumberCase& c = GetParam();
    nv7::UpDownNumberEdit edit(c.format);
    edit.setValue(c.value);
    EXPECT_EQ(edit.findChild<QLineEdit*>()->text(), QString::fromLatin1(c.shown));
    // The value must also survive unchanged, which would fail if the edit clamped it to a narrower
    // range or rounded it to the text.
    EXPECT_EQ(edit.value(), c.value);
}

using Plain = nv7::UpDownNumberEdit::Format;
// The two formats differ in trailing zeros: 100000 reads 100000 as Plain and 100000.00 with
// FixedTwoDecimals.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberEditShowsPlainNumbers,
    ::testing::Values(ShownNumberCase{0, Plain::Plain, "0"}, ShownNumberCase{1, Plain::Plain, "1"},
                      ShownNumberCase{99999, Plain::Plain, "99999"},
                      ShownNumberCase{100000, Plain::Plain, "100000"},
                      ShownNumberCase{115200, Plain::Plain, "115200"},
                      ShownNumberCase{1e6, Plain::Plain, "1000000"},
                      ShownNumberCase{-1, Plain::Plain, "-1"},
                      ShownNumberCase{-250000, Plain::Plain, "-250000"},
                      ShownNumberCase{0.5, Plain::Plain, "0.5"},
                      // The limits of the settings the dialog converts to.
                      ShownNumberCase{2147483647.0, Plain::Plain, "2147483647"},
                      ShownNumberCase{-2147483648.0, Plain::Plain, "-2147483648"},
                      ShownNumberCase{100000, Plain::FixedTwoDecimals, "100000.00"},
                      ShownNumberCase{13.56, Plain::FixedTwoDecimals, "13.56"}));

}  // namespace
