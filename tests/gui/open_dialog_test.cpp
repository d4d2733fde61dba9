#include <gtest/gtest.h>

#include <QTest>

#include "GuiTestSupport.h"
#include "dialogs/ConfErr1.h"
#include "dialogs/OpenCom1.h"

namespace {

using nv7::TOpenCom1Dlg;

class OpenDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = qgetenv("NV7UPDATE_PORTS");
        qunsetenv("NV7UPDATE_PORTS");
        nv7::PortRegistry::instance().resetForTest({});
    }
    void TearDown() override {
        qputenv("NV7UPDATE_PORTS", saved_);
        nv7::PortRegistry::instance().resetForTest({});
    }
    QByteArray saved_;
};

TEST_F(OpenDialogTest, DesignTextsAndHiddenSpeedGroup) {
    TOpenCom1Dlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ダイアログ"));
    EXPECT_EQ(dialog.Label1->text(), QStringLiteral("COMポート"));
    EXPECT_EQ(dialog.OKBtn->text(), QStringLiteral("Open"));
    EXPECT_TRUE(dialog.OKBtn->isDefault());
    EXPECT_EQ(dialog.CancelBtn->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(dialog.CBAutoCheck->text(), QStringLiteral("Auto Check"));
    EXPECT_EQ(dialog.Button1->text(), QStringLiteral("ポートの確認..."));
    EXPECT_EQ(dialog.MnBtErr->text(), QStringLiteral("再書込み設定..."));
    EXPECT_EQ(dialog.StaticText1->text(), QStringLiteral("書込スピード"));
    EXPECT_EQ(dialog.STComPort->text(), QStringLiteral("COM11"));
    EXPECT_TRUE(dialog.RGComSpeed->isHidden());
    QStringList speeds;
    for (QAbstractButton* button : dialog.RGComSpeedButtons->buttons())
        speeds << button->text();
    EXPECT_EQ(speeds, (QStringList{"9600bps", "19.2kbps", "38.4kbps", "115.2kbps"}));
}

TEST_F(OpenDialogTest, RowsKeepCaseInsensitiveTextOrder) {
    TOpenCom1Dlg dialog;
    for (const char* row : {"COM3(b)", "COM10(a)", "com2(c)", "COM1(d)"})
        dialog.AddPortRow(QString::fromLatin1(row));
    EXPECT_EQ(dialog.PortRows(), (QStringList{"COM1(d)", "COM10(a)", "com2(c)", "COM3(b)"}));
}

TEST_F(OpenDialogTest, RefreshListsPresentDevicesWithoutSelection) {
    qputenv("NV7UPDATE_PORTS", "COM3=/tmp/three;COM10=/tmp/ten");
    TOpenCom1Dlg dialog;
    dialog.STComPort->setText(QStringLiteral("earlier"));
    dialog.RefreshPortList();
    EXPECT_EQ(dialog.PortRows(), (QStringList{"COM10(NV7UPDATE_PORTS - /tmp/ten)",
                                              "COM3(NV7UPDATE_PORTS - /tmp/three)"}));
    EXPECT_TRUE(dialog.LBComPort->selectedItems().isEmpty());
    EXPECT_EQ(dialog.STComPort->text(), QStringLiteral("earlier"));
}

struct PreselectCase {
    const char* current;
    const char* selected;
};

class PreselectTest : public OpenDialogTest, public ::testing::WithParamInterface<PreselectCase> {};

TEST_P(PreselectTest, SelectsTheCurrentPortOrTheFirstRow) {
    TOpenCom1Dlg dialog;
    for (const char* row : {"COM3(x)", "COM10(y)", "COM5(z)"})
        dialog.AddPortRow(QString::fromLatin1(row));
    dialog.SelectPort(QString::fromLatin1(GetParam().current));
    ASSERT_EQ(dialog.LBComPort->selectedItems().size(), 1);
    EXPECT_EQ(dialog.LBComPort->selectedItems().first()->text(),
              QString::fromLatin1(GetParam().selected));
    EXPECT_EQ(dialog.STComPort->text(), QString::fromLatin1(GetParam().selected));
    EXPECT_EQ(dialog.ChosenRow(), QString::fromLatin1(GetParam().selected));
}

INSTANTIATE_TEST_SUITE_P(Table, PreselectTest,
                         ::testing::Values(PreselectCase{"COM5", "COM5(z)"},
                                           PreselectCase{"COM3", "COM3(x)"},
                                           PreselectCase{"COM7", "COM10(y)"},  // absent: first
                                           PreselectCase{"", "COM10(y)"}));

TEST_F(OpenDialogTest, ClickShowsTheRowAndARefreshKeepsTheShownChoiceForOpen) {
    qputenv("NV7UPDATE_PORTS", "COM3=/tmp/three;COM10=/tmp/ten");
    TOpenCom1Dlg dialog;
    dialog.RefreshPortList();
    dialog.LBComPort->setCurrentRow(1);
    EXPECT_EQ(dialog.STComPort->text(), QStringLiteral("COM3(NV7UPDATE_PORTS - /tmp/three)"));

    // A device comes: the list is refilled, nothing selected, the label kept,
    // and Open still means the port the label shows.
    qputenv("NV7UPDATE_PORTS", "COM3=/tmp/three;COM10=/tmp/ten;COM4=/tmp/four");
    dialog.CheckPortsChanged();
    EXPECT_EQ(dialog.LBComPort->count(), 3);
    EXPECT_TRUE(dialog.LBComPort->selectedItems().isEmpty());
    EXPECT_EQ(dialog.STComPort->text(), QStringLiteral("COM3(NV7UPDATE_PORTS - /tmp/three)"));
    EXPECT_EQ(dialog.ChosenRow(), QStringLiteral("COM3(NV7UPDATE_PORTS - /tmp/three)"));
}

TEST_F(OpenDialogTest, UnchangedPortsLeaveTheSelectionAlone) {
    qputenv("NV7UPDATE_PORTS", "COM3=/tmp/three");
    TOpenCom1Dlg dialog;
    dialog.RefreshPortList();
    dialog.LBComPort->setCurrentRow(0);
    dialog.CheckPortsChanged();
    EXPECT_EQ(dialog.LBComPort->selectedItems().size(), 1);
}

TEST_F(OpenDialogTest, NoPortAtAllSaysSoAndOffersCancelAndRetry) {
    TOpenCom1Dlg dialog;
    dialog.RefreshPortList();
    EXPECT_EQ(dialog.LBComPort->count(), 0);
    EXPECT_FALSE(dialog.NoPortLabel->isHidden());
    EXPECT_FALSE(dialog.RetryBtn->isHidden());
    EXPECT_FALSE(dialog.OKBtn->isEnabled());
    EXPECT_TRUE(dialog.CancelBtn->isEnabled());
    EXPECT_EQ(dialog.ChosenRow(), QString());

    qputenv("NV7UPDATE_PORTS", "COM9=/tmp/nine");
    QTest::mouseClick(dialog.RetryBtn, Qt::LeftButton);
    EXPECT_EQ(dialog.PortRows(), (QStringList{"COM9(NV7UPDATE_PORTS - /tmp/nine)"}));
    EXPECT_TRUE(dialog.NoPortLabel->isHidden());
    EXPECT_TRUE(dialog.RetryBtn->isHidden());
    EXPECT_TRUE(dialog.OKBtn->isEnabled());
}

TEST_F(OpenDialogTest, NoPortDialogCanBeCancelled) {
    TOpenCom1Dlg dialog;
    dialog.RefreshPortList();
    nv7test::OnNextModal<TOpenCom1Dlg>(
        [](TOpenCom1Dlg* shown) { QTest::mouseClick(shown->CancelBtn, Qt::LeftButton); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST_F(OpenDialogTest, CtrlDoubleClickTogglesTheWriteSpeedBox) {
    TOpenCom1Dlg dialog;
    dialog.StaticText1->hide();
    dialog.CB_WrSpeed->hide();
    dialog.show();

    // Without Ctrl nothing changes.
    QTest::mouseDClick(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(dialog.StaticText1->isHidden());
    EXPECT_TRUE(dialog.CB_WrSpeed->isHidden());

    QTest::mouseDClick(dialog.LBComPort->viewport(), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_FALSE(dialog.StaticText1->isHidden());
    EXPECT_FALSE(dialog.CB_WrSpeed->isHidden());

    QTest::mouseDClick(&dialog, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    EXPECT_TRUE(dialog.StaticText1->isHidden());
    EXPECT_TRUE(dialog.CB_WrSpeed->isHidden());
}

struct ReWriteCase {
    bool before;
    bool tick;
    bool accept;
    bool after;
    const char* caption;
    bool autoCheckEnabled;
};

class ReWriteExchangeTest : public OpenDialogTest,
                            public ::testing::WithParamInterface<ReWriteCase> {};

TEST_P(ReWriteExchangeTest, SetsTheFlagCaptionAndAutoCheck) {
    const ReWriteCase& c = GetParam();
    bool reWriteMode = c.before;
    TOpenCom1Dlg dialog;
    dialog.setWindowTitle(QStringLiteral("シリアルポートのオープン"));
    dialog.CBAutoCheck->setChecked(true);
    dialog.BindReWriteMode(&reWriteMode);

    bool presetSeen = !c.before;
    nv7test::OnNextModal<nv7::TConfErrDlg>([&](nv7::TConfErrDlg* shown) {
        presetSeen = shown->CBReWrite->isChecked();
        shown->CBReWrite->setChecked(c.tick);
        QTest::mouseClick(c.accept ? shown->OKBtn : shown->CancelBtn, Qt::LeftButton);
    });
    dialog.MnBtErrClick();

    EXPECT_EQ(presetSeen, c.before);
    EXPECT_EQ(reWriteMode, c.after);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(dialog.CBAutoCheck->isEnabled(), c.autoCheckEnabled);
    if (c.accept && c.after) {
        EXPECT_FALSE(dialog.CBAutoCheck->isChecked());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReWriteExchangeTest,
    ::testing::Values(
        ReWriteCase{false, true, true, true, "シリアルポートのオープン［再書込みモード］", false},
        ReWriteCase{true, false, true, false, "シリアルポートのオープン", true},
        ReWriteCase{false, true, false, false, "シリアルポートのオープン", true},  // Cancel
        ReWriteCase{true, false, false, true, "シリアルポートのオープン", true}));

TEST_F(OpenDialogTest, ClearingReWriteEnablesAutoCheckWithoutTickingIt) {
    bool reWriteMode = false;
    TOpenCom1Dlg dialog;
    dialog.BindReWriteMode(&reWriteMode);
    dialog.ApplyReWriteMode(true);
    dialog.ApplyReWriteMode(false);
    EXPECT_TRUE(dialog.CBAutoCheck->isEnabled());
    EXPECT_FALSE(dialog.CBAutoCheck->isChecked());
}

TEST(ConfErrDialogTest, TextsAndInstructions) {
    nv7::TConfErrDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("書き込みエラー時の設定"));
    EXPECT_EQ(dialog.CBReWrite->text(), QStringLiteral("再書き込みを行う"));
    EXPECT_EQ(dialog.CBReWrite->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(dialog.OKBtn->text(), QStringLiteral("設定"));
    EXPECT_EQ(dialog.CancelBtn->text(), QStringLiteral("キャンセル"));
    const QStringList lines = dialog.Memo1->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], QStringLiteral("書き込みに失敗した場合"));
    EXPECT_EQ(lines[1], QStringLiteral("\u3000・上のチェックボックスにチェックをいれる"));
    EXPECT_EQ(lines[4], QString());
    EXPECT_EQ(lines[6], QStringLiteral("\u3000・上のチェックボックスにチェックをいれない"));
    EXPECT_EQ(lines[8], QStringLiteral("\u3000・再度書き込みを行う"));
}

}  // namespace
