/*
 * Lets the operator check the ports of the station and keeps the list in step with the ports
 * present. A timer that runs while the dialog is visible compares a fresh enumeration with
 * lastRows_ and rebuilds the list through SetPorts when they differ; SetChosen then puts the check
 * marks back and moves names without a row into missing_. Code that changes items blocks the
 * list's signals first, so that PortChecked answers the operator's clicks alone, and then brings
 * the labels and buttons up to date through ShowChoice or ShowCurrentAccess.
 */
#include "station/StationPortsDlg.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dialogs/DialogButtons.h"
#include "dialogs/OpenCom1.h"
#include "dialogs/PortCheck.h"
#include "platform/PortNames.h"

namespace nv7 {

namespace {

constexpr int kDevicePollMs = 1000;
// Item data role under which ShowAccess leaves a port's problem for ShowCurrentAccess to read; an
// empty text means no problem.
constexpr int kProblemRole = Qt::UserRole + 1;

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

TStationPortsDlg::TStationPortsDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("StationPortsDlg"));
    setWindowTitle(tr("ステーションのポート"));

    Label1 = new QLabel(tr("R/Wをつなぐポートを選んでください（%1つまで）").arg(kMostPorts), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    LBComPort = new QListWidget(this);
    LBComPort->setObjectName(QStringLiteral("LBComPort"));
    LBComPort->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(LBComPort, &QListWidget::itemChanged, this, &TStationPortsDlg::PortChecked);
    connect(LBComPort, &QListWidget::currentRowChanged, this, &TStationPortsDlg::ShowCurrentAccess);

    LimitLabel = new QLabel(this);
    LimitLabel->setObjectName(QStringLiteral("LimitLabel"));
    LimitLabel->setWordWrap(true);
    setTextColour(LimitLabel, Qt::red);
    MissingLabel = new QLabel(this);
    MissingLabel->setObjectName(QStringLiteral("MissingLabel"));
    MissingLabel->setWordWrap(true);
    AccessLabel = new QLabel(this);
    AccessLabel->setObjectName(QStringLiteral("AccessLabel"));
    AccessLabel->setWordWrap(true);
    setTextColour(AccessLabel, QColor(0x80, 0, 0));

    const NoPortRow noPort = MakeNoPortRow(this);
    NoPortLabel = noPort.label;
    RetryBtn = noPort.retry;
    connect(RetryBtn, &QPushButton::clicked, this, &TStationPortsDlg::RefreshPortList);
    CheckBtn = new QPushButton(tr("ポートの確認..."), this);
    CheckBtn->setObjectName(QStringLiteral("CheckBtn"));
    connect(CheckBtn, &QPushButton::clicked, this, &TStationPortsDlg::CheckBtnClick);
    CreateOkCancelButtons(this, QStringLiteral("OK"), OKBtn, CancelBtn);

    auto* left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(LBComPort, 1);
    left->addWidget(NoPortLabel);
    left->addWidget(AccessLabel);
    left->addWidget(MissingLabel);
    left->addWidget(LimitLabel);

    auto* right = new QVBoxLayout;
    right->addWidget(OKBtn);
    right->addWidget(CancelBtn);
    right->addSpacing(12);
    right->addWidget(RetryBtn);
    right->addStretch();
    right->addWidget(CheckBtn);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    devicePoll_.setInterval(kDevicePollMs);
    connect(&devicePoll_, &QTimer::timeout, this, &TStationPortsDlg::CheckPortsChanged);
    // ShowChoice touches the list, the labels, RetryBtn and OKBtn, so it comes after they all
    // exist. With the list still empty it shows NoPortLabel and RetryBtn and disables OKBtn.
    ShowChoice();
    resize(560, 380);
}

void TStationPortsDlg::RefreshPortList() {
    TEnumCom ports;
    EnumPortDevices(ports);
    SetPorts(ports);
}

void TStationPortsDlg::SetPorts(const TEnumCom& ports) {
    // Read before the rows are cleared. Adding missing_ gives a port its check mark back when its
    // adapter is plugged in again.
    const QStringList chosen = ChosenPorts() + missing_;
    {
        // Unblocked, clearing and refilling would call ShowCurrentAccess and PortChecked in the
        // middle of the rebuild.
        const QSignalBlocker quiet(LBComPort);
        LBComPort->clear();
        lastRows_.clear();
        for (int i = 0; i < ports.Count(); ++i) {
            const QString row = PortRowText(ports.Port(i));
            lastRows_ << row;
            auto* item = new QListWidgetItem(row, LBComPort);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Setting a state, even Unchecked, is what makes the item show its check box.
            item->setCheckState(Qt::Unchecked);
        }
    }
    SetChosen(chosen);
}

void TStationPortsDlg::SetChosen(const QStringList& portNames) {
    QStringList found;
    {
        const QSignalBlocker quiet(LBComPort);
        int checked = 0;
        for (int i = 0; i < LBComPort->count(); ++i) {
            QListWidgetItem* item = LBComPort->item(i);
            const QString name = PortNameOfRow(item->text());
            // The limit counts in row order, not in the order of portNames: of nine names that all
            // have rows, the one lowest in the list stays unchecked. It still goes into found, so
            // MissingLabel does not report it as absent.
            const bool wanted = portNames.contains(name) && checked < kMostPorts;
            if (portNames.contains(name))
                found << name;
            checked += wanted ? 1 : 0;
            item->setCheckState(wanted ? Qt::Checked : Qt::Unchecked);
        }
    }
    missing_.clear();
    for (const QString& name : portNames) {
        // The second test keeps a name given twice from being listed twice.
        if (!found.contains(name) && !missing_.contains(name))
            missing_ << name;
    }
    LimitLabel->clear();
    ShowChoice();
}

QStringList TStationPortsDlg::ChosenPorts() const {
    QStringList names;
    for (int i = 0; i < LBComPort->count(); ++i) {
        const QListWidgetItem* item = LBComPort->item(i);
        if (item->checkState() == Qt::Checked)
            names << PortNameOfRow(item->text());
    }
    return names;
}

void TStationPortsDlg::PortChecked(QListWidgetItem* item) {
    // The item already carries its new state here: a ninth check makes ChosenPorts() return 9
    // names, 9 > 8, and this item is unchecked again while the eight before it stay.
    if (item->checkState() == Qt::Checked && ChosenPorts().size() > kMostPorts) {
        const QSignalBlocker quiet(LBComPort);
        item->setCheckState(Qt::Unchecked);
        LimitLabel->setText(
            tr("選べるポートは%1つまでです。ほかのポートのチェックを外してから選んでください。")
                .arg(kMostPorts));
    } else {
        LimitLabel->clear();
    }
    ShowChoice();
}

void TStationPortsDlg::ShowAccess(const QList<SerialDeviceInfo>& devices) {
    // Changes of data, tooltip and colour raise itemChanged too; unblocked, they would run
    // PortChecked and clear LimitLabel.
    const QSignalBlocker quiet(LBComPort);
    for (int i = 0; i < LBComPort->count(); ++i) {
        QListWidgetItem* item = LBComPort->item(i);
        const QString name = PortNameOfRow(item->text());
        QString problem;
        for (const SerialDeviceInfo& device : devices) {
            // A port that is not among the devices gets an empty problem, which also takes away a
            // mark from an earlier check.
            if (device.portName == name && !device.accessible)
                problem = device.problem.isEmpty() ? AccessText(false) : device.problem;
        }
        item->setData(kProblemRole, problem);
        item->setToolTip(problem);
        item->setForeground(problem.isEmpty() ? palette().brush(QPalette::Text)
                                              : QBrush(QColor(0x80, 0, 0)));
    }
    ShowCurrentAccess();
}

void TStationPortsDlg::ShowCurrentAccess() {
    const QListWidgetItem* item = LBComPort->currentItem();
    const QString problem = item ? item->data(kProblemRole).toString() : QString();
    // Without a current row item is null, but problem is then empty, so item->text() is not
    // reached.
    AccessLabel->setText(problem.isEmpty()
                             ? QString()
                             : tr("%1 は開けません: %2").arg(PortNameOfRow(item->text()), problem));
    AccessLabel->setVisible(!problem.isEmpty());
}

void TStationPortsDlg::ShowChoice() {
    const bool none = LBComPort->count() == 0;
    NoPortLabel->setVisible(none);
    RetryBtn->setVisible(none);
    OKBtn->setEnabled(!ChosenPorts().isEmpty());
    MissingLabel->setText(
        missing_.isEmpty() ? QString()
                           : tr("見つからないポート: %1").arg(missing_.join(QStringLiteral(", "))));
    MissingLabel->setVisible(!missing_.isEmpty());
    LimitLabel->setVisible(!LimitLabel->text().isEmpty());
    ShowCurrentAccess();
}

void TStationPortsDlg::CheckPortsChanged() {
    // Rebuilding just on a difference matters: SetPorts makes new items, which loses the current
    // row and the marks set by ShowAccess.
    if (EnumeratedPortRows() != lastRows_)
        RefreshPortList();
}

void TStationPortsDlg::CheckBtnClick() {
    // One scan feeds both the marks and the table, so the two cannot disagree about a device.
    const QList<SerialDeviceInfo> devices = ListSerialDevices();
    ShowAccess(devices);
    PortCheckDialog dialog(this);
    dialog.ShowDevices(devices);
    dialog.exec();
}

void TStationPortsDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    devicePoll_.start();
}

void TStationPortsDlg::hideEvent(QHideEvent* event) {
    devicePoll_.stop();
    QDialog::hideEvent(event);
}

}  // namespace nv7
