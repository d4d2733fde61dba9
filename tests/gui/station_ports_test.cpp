// The choice of the station's ports: the present ports with a check box
// each, at most eight of them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "station/StationPortsDlg.h"
#include "support/FakeServices.h"

namespace {

using nv7::TStationPortsDlg;

// COM1 to COM<count>, sorted as the enumeration sorts them (COM2 < COM10).
nv7::TEnumCom portsUpTo(int count) {
    nv7::TEnumCom ports;
    // Added from the highest number down, so the list is in order only if SortPorts works. Device
    // numbers run one behind: COM1 gets ttyUSB0 and COM12 gets ttyUSB11.
    for (int number = count; number >= 1; --number)
        ports.AddPort(QStringLiteral("COM%1").arg(number),
                      QStringLiteral("FT232R USB UART - /dev/ttyUSB%1").arg(number - 1));
    ports.SortPorts();
    return ports;
}

QListWidgetItem* rowOf(const TStationPortsDlg& dialog, const QString& portName) {
    for (int i = 0; i < dialog.LBComPort->count(); ++i) {
        // The opening bracket ends the name, so that a search for COM1 does not stop at COM10 or
        // COM11. Null means the port is not listed.
        if (dialog.LBComPort->item(i)->text().startsWith(portName + QLatin1Char('(')))
            return dialog.LBComPort->item(i);
    }
    return nullptr;
}

// As the operator's click does: the item's state changes and the list says so.
void check(const TStationPortsDlg& dialog, const QString& portName, bool on) {
    QListWidgetItem* item = rowOf(dialog, portName);
    // A fatal check leaves only this helper, not the calling test; it guards the dereference
    // below.
    ASSERT_NE(item, nullptr) << portName.toStdString();
    // The dialog reacts inside this call, so a refused check mark is already back to Unchecked
    // when the helper returns.
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Each test gets a new dialog with twelve ports: enough to go past the limit of eight, and with
// two-digit numbers to tell number order from text order.
class StationPortsTest : public ::testing::Test {
  protected:
    void SetUp() override { dialog_.SetPorts(portsUpTo(12)); }
    TStationPortsDlg dialog_;
};

TEST_F(StationPortsTest, ListsEveryPresentPortAsThePortDialogDoesEachCheckable) {
    ASSERT_EQ(dialog_.LBComPort->count(), 12);
    EXPECT_EQ(dialog_.LBComPort->item(0)->text(),
              QStringLiteral("COM1(FT232R USB UART - /dev/ttyUSB0)"));
    EXPECT_EQ(dialog_.LBComPort->item(2)->text().left(5), QStringLiteral("COM3("));
    // Index 9 holds COM10, as in number order; in text order it would stand at index 1.
    EXPECT_EQ(dialog_.LBComPort->item(9)->text().left(6), QStringLiteral("COM10("));
    for (int i = 0; i < dialog_.LBComPort->count(); ++i) {
        EXPECT_TRUE(dialog_.LBComPort->item(i)->flags() & Qt::ItemIsUserCheckable);
        EXPECT_EQ(dialog_.LBComPort->item(i)->checkState(), Qt::Unchecked);
    }
    EXPECT_TRUE(dialog_.NoPortLabel->isHidden());
    EXPECT_EQ(dialog_.CheckBtn->text(), QStringLiteral("ポートの確認..."));
}

// The button must follow both ways of changing the choice, the operator's clicks and SetChosen,
// and must go off again when the last check mark goes.
TEST_F(StationPortsTest, OkOnlyWhileAPortIsChecked) {
    EXPECT_FALSE(dialog_.OKBtn->isEnabled());
    check(dialog_, QStringLiteral("COM4"), true);
    EXPECT_TRUE(dialog_.OKBtn->isEnabled());
    check(dialog_, QStringLiteral("COM4"), false);
    EXPECT_FALSE(dialog_.OKBtn->isEnabled());
    dialog_.SetChosen({QStringLiteral("COM2")});
    EXPECT_TRUE(dialog_.OKBtn->isEnabled());
    dialog_.SetChosen({});
    EXPECT_FALSE(dialog_.OKBtn->isEnabled());
}

TEST_F(StationPortsTest, NinthCheckIsRefusedWithANoteInTheDialog) {
    for (int number = 1; number <= 8; ++number)
        check(dialog_, QStringLiteral("COM%1").arg(number), true);
    // Eight is still allowed without a note; only the attempt at a ninth raises it.
    EXPECT_TRUE(dialog_.LimitLabel->isHidden());
    EXPECT_EQ(dialog_.ChosenPorts().size(), 8);

    check(dialog_, QStringLiteral("COM11"), true);
    EXPECT_EQ(rowOf(dialog_, QStringLiteral("COM11"))->checkState(), Qt::Unchecked);
    EXPECT_EQ(dialog_.ChosenPorts().size(), 8);
    EXPECT_FALSE(dialog_.LimitLabel->isHidden());
    EXPECT_TRUE(dialog_.LimitLabel->text().contains(QLatin1Char('8')))
        << dialog_.LimitLabel->text().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a note, not a box";

    // One taken off makes room; the note goes.
    check(dialog_, QStringLiteral("COM3"), false);
    check(dialog_, QStringLiteral("COM11"), true);
    EXPECT_EQ(rowOf(dialog_, QStringLiteral("COM11"))->checkState(), Qt::Checked);
    EXPECT_TRUE(dialog_.LimitLabel->isHidden());
    EXPECT_EQ(dialog_.ChosenPorts(),
              (QStringList{"COM1", "COM2", "COM4", "COM5", "COM6", "COM7", "COM8", "COM11"}));
}

TEST_F(StationPortsTest, ChosenPortsComeInTheListsOrder) {
    // Each row gives the names passed to SetChosen, the ports then expected as chosen, and the
    // names expected in the note about missing ports.
    const struct {
        QStringList given;
        QStringList chosen;
        QStringList missing;
    } cases[] = {
        {{"COM10", "COM2"}, {"COM2", "COM10"}, {}},
        {{"COM12", "COM3", "COM1"}, {"COM1", "COM3", "COM12"}, {}},
        // A port not present now is named under the list, not chosen.
        {{"COM2", "COM40"}, {"COM2"}, {"COM40"}},
        // More than eight: the first eight of the list.
        {{"COM12", "COM11", "COM10", "COM9", "COM8", "COM7", "COM6", "COM5", "COM4"},
         {"COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "COM10", "COM11"},
         {}},
    };
    // All rows use one dialog, so each SetChosen must replace the previous choice completely. The
    // last row shows it: the note about COM40 from the row before has to be gone again. That row
    // passes nine names, and COM12, last in the list, is the one dropped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.join(',').toStdString());
        dialog_.SetChosen(c.given);
        EXPECT_EQ(dialog_.ChosenPorts(), c.chosen);
        EXPECT_EQ(dialog_.MissingLabel->isHidden(), c.missing.isEmpty());
        for (const QString& name : c.missing)
            EXPECT_TRUE(dialog_.MissingLabel->text().contains(name));
    }
}

// Ports come and go while the dialog is open: the checked ones stay checked,
// and one that comes back is checked again.
TEST_F(StationPortsTest, ANewListKeepsTheChoice) {
    dialog_.SetChosen({QStringLiteral("COM2"), QStringLiteral("COM5")});
    // COM5 drops out of a list of four, so it moves from the chosen ports to the missing note. The
    // dialog still remembers the name, and the list of six below brings the check mark back
    // without another SetChosen.
    dialog_.SetPorts(portsUpTo(4));
    EXPECT_EQ(dialog_.ChosenPorts(), (QStringList{"COM2"}));
    EXPECT_TRUE(dialog_.MissingLabel->text().contains(QStringLiteral("COM5")));
    dialog_.SetPorts(portsUpTo(6));
    EXPECT_EQ(dialog_.ChosenPorts(), (QStringList{"COM2", "COM5"}));
    EXPECT_TRUE(dialog_.MissingLabel->isHidden());

    dialog_.SetPorts(nv7::TEnumCom());
    EXPECT_FALSE(dialog_.NoPortLabel->isHidden());
    EXPECT_FALSE(dialog_.RetryBtn->isHidden());
    // The remembered names do not count here: with no port present there is nothing to confirm.
    EXPECT_FALSE(dialog_.OKBtn->isEnabled());
}

TEST_F(StationPortsTest, APortThatDidNotOpenIsMarkedWithItsReason) {
    nv7::SerialDeviceInfo busy;
    busy.portName = QStringLiteral("COM3");
    busy.path = QStringLiteral("/dev/ttyUSB2");
    busy.accessible = false;
    busy.problem = QStringLiteral("/dev/ttyUSB2 はModemManager (PID 812) が使用中です。");
    nv7::SerialDeviceInfo free;
    free.portName = QStringLiteral("COM4");
    free.accessible = true;
    dialog_.ShowAccess({busy, free});

    EXPECT_EQ(rowOf(dialog_, QStringLiteral("COM3"))->toolTip(), busy.problem);
    EXPECT_TRUE(rowOf(dialog_, QStringLiteral("COM4"))->toolTip().isEmpty());
    // The tooltip belongs to the row, while the label speaks for the current row only. It appears
    // on COM3 and goes when the selection moves to COM4.
    dialog_.LBComPort->setCurrentItem(rowOf(dialog_, QStringLiteral("COM3")));
    EXPECT_FALSE(dialog_.AccessLabel->isHidden());
    EXPECT_TRUE(dialog_.AccessLabel->text().contains(busy.problem));
    EXPECT_TRUE(dialog_.AccessLabel->text().contains(QStringLiteral("COM3")));
    dialog_.LBComPort->setCurrentItem(rowOf(dialog_, QStringLiteral("COM4")));
    EXPECT_TRUE(dialog_.AccessLabel->isHidden());

    // A look later that finds it free takes the mark off.
    busy.accessible = true;
    busy.problem.clear();
    // The new result replaces the earlier one for COM3, so an old reason does not stay on a port
    // that has become free.
    dialog_.ShowAccess({busy, free});
    EXPECT_TRUE(rowOf(dialog_, QStringLiteral("COM3"))->toolTip().isEmpty());
}

// Brings up the notes together to get the tallest dialog: two absent ports, a long reason for the
// current row, and the limit of eight.
TEST(StationPortsDialogSizeTest, FitsTheScreenWithEveryNoteShown) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    TStationPortsDlg dialog;
    dialog.SetPorts(portsUpTo(16));
    dialog.SetChosen({QStringLiteral("COM1"), QStringLiteral("COM31"), QStringLiteral("COM32")});
    nv7::SerialDeviceInfo busy;
    busy.portName = QStringLiteral("COM1");
    busy.problem = QString(200, QChar(0x3042));
    dialog.ShowAccess({busy});
    dialog.LBComPort->setCurrentRow(0);
    // COM1 is already chosen, so COM2 to COM8 make eight and COM9 is the ninth that is refused,
    // which brings up the limit note.
    for (int number = 2; number <= 9; ++number)
        check(dialog, QStringLiteral("COM%1").arg(number), true);
    // Without this note the dialog would be measured at less than its full height.
    ASSERT_FALSE(dialog.LimitLabel->isHidden());
    dialog.show();
    QApplication::processEvents();
    const QSize size = dialog.frameGeometry().size();
    EXPECT_LE(size.width(), std::min(1024, available.width()));
    EXPECT_LE(size.height(), std::min(768, available.height()));
    // The hint covers the content without the window frame; it may take at most 736 of the 768
    // pixels.
    EXPECT_LE(dialog.minimumSizeHint().height(), 768 - 32);
}

}  // namespace
