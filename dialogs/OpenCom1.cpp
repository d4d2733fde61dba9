#include "dialogs/OpenCom1.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/ConfErr1.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/PortCheck.h"
#include "link/LinkSpeeds.h"

namespace nv7 {

namespace {

constexpr int kDevicePollMs = 1000;

bool rowLess(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

}  // namespace

NoPortRow MakeNoPortRow(QWidget* parent) {
    NoPortRow row;
    row.label = new QLabel(
        TOpenCom1Dlg::tr(
            "シリアルポートが見つかりません。\nR/Wを接続してから［再確認］を押してください。"),
        parent);
    row.label->setObjectName(QStringLiteral("NoPortLabel"));
    row.label->setWordWrap(true);
    row.retry = new QPushButton(TOpenCom1Dlg::tr("再確認"), parent);
    row.retry->setObjectName(QStringLiteral("RetryBtn"));
    return row;
}

TOpenCom1Dlg::TOpenCom1Dlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OpenCom1Dlg"));
    setWindowTitle(tr("ダイアログ"));

    Label1 = new QLabel(tr("COMポート"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    CreateOkCancelButtons(this, QStringLiteral("Open"), OKBtn, CancelBtn);

    RGComSpeed = new QGroupBox(this);
    RGComSpeed->setObjectName(QStringLiteral("RGComSpeed"));
    RGComSpeedButtons = new QButtonGroup(this);
    auto* speeds = new QVBoxLayout(RGComSpeed);
    const QStringList speedTexts = LinkSpeedCaptions();
    for (int i = 0; i < speedTexts.size(); ++i) {
        auto* button = new QRadioButton(speedTexts[i], RGComSpeed);
        RGComSpeedButtons->addButton(button, i);
        speeds->addWidget(button);
    }

    CBAutoCheck = new QCheckBox(QStringLiteral("Auto Check"), this);
    CBAutoCheck->setObjectName(QStringLiteral("CBAutoCheck"));
    LBComPort = new QListWidget(this);
    LBComPort->setObjectName(QStringLiteral("LBComPort"));
    LBComPort->setSelectionMode(QAbstractItemView::SingleSelection);
    LBComPort->viewport()->installEventFilter(this);
    connect(LBComPort, &QListWidget::itemClicked, this, [this] { LBComPortClick(); });
    connect(LBComPort, &QListWidget::currentRowChanged, this, [this] { LBComPortClick(); });

    STComPort = new QLabel(QStringLiteral("COM11"), this);
    STComPort->setObjectName(QStringLiteral("STComPort"));
    STComPort->setAlignment(Qt::AlignCenter);
    STComPort->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    Button1 = new QPushButton(tr("ポートの確認..."), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &TOpenCom1Dlg::Button1Click);
    MnBtErr = new QPushButton(tr("再書込み設定..."), this);
    MnBtErr->setObjectName(QStringLiteral("MnBtErr"));
    connect(MnBtErr, &QPushButton::clicked, this, &TOpenCom1Dlg::MnBtErrClick);

    CB_WrSpeed = new QComboBox(this);
    CB_WrSpeed->setObjectName(QStringLiteral("CB_WrSpeed"));
    CB_WrSpeed->setEditable(true);
    CB_WrSpeed->setEditText(QStringLiteral("CB_WrSpeed"));
    StaticText1 = new QLabel(tr("書込スピード"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));

    const NoPortRow noPort = MakeNoPortRow(this);
    NoPortLabel = noPort.label;
    RetryBtn = noPort.retry;
    connect(RetryBtn, &QPushButton::clicked, this, &TOpenCom1Dlg::RefreshPortList);

    auto* left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(LBComPort, 1);
    left->addWidget(NoPortLabel);
    left->addWidget(STComPort);
    left->addWidget(CBAutoCheck);
    auto* writeSpeed = new QHBoxLayout;
    writeSpeed->addWidget(StaticText1);
    writeSpeed->addWidget(CB_WrSpeed, 1);
    left->addLayout(writeSpeed);

    auto* right = new QVBoxLayout;
    right->addWidget(OKBtn);
    right->addWidget(CancelBtn);
    right->addSpacing(12);
    right->addWidget(RetryBtn);
    right->addStretch();
    right->addWidget(RGComSpeed);
    right->addWidget(MnBtErr);
    right->addWidget(Button1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    RGComSpeed->hide();
    devicePoll_.setInterval(kDevicePollMs);
    connect(&devicePoll_, &QTimer::timeout, this, &TOpenCom1Dlg::CheckPortsChanged);
    ShowPortPresence();
    resize(340, 280);
}

void TOpenCom1Dlg::FitToEntries(int maxWidth) {
    int widest = 0;
    for (int i = 0; i < LBComPort->count(); ++i)
        widest = std::max(widest,
                          LBComPort->fontMetrics().horizontalAdvance(LBComPort->item(i)->text()));
    const int room = 2 * LBComPort->frameWidth() +
                     LBComPort->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 12;
    const int others = std::max(0, sizeHint().width() - LBComPort->sizeHint().width());
    const int listWidth = std::min(widest + room, std::max(0, maxWidth - others));
    LBComPort->setMinimumWidth(std::max(LBComPort->minimumWidth(), listWidth));
    resize(std::min(std::max(width(), sizeHint().width()), maxWidth), height());
}

void TOpenCom1Dlg::RefreshPortList() {
    TEnumCom ports;
    EnumPortDevices(ports);
    SetPortRows(ports);
}

void TOpenCom1Dlg::SetPortRows(const TEnumCom& ports) {
    LBComPort->clear();
    QStringList rows;
    for (int i = 0; i < ports.Count(); ++i) {
        rows << PortRowText(ports.Port(i));
        AddPortRow(rows.last());
    }
    lastRows_ = rows;
    LBComPort->setCurrentRow(-1);
    LBComPort->clearSelection();
    ShowPortPresence();
}

void TOpenCom1Dlg::AddPortRow(const QString& row) {
    int at = 0;
    while (at < LBComPort->count() && !rowLess(row, LBComPort->item(at)->text()))
        ++at;
    const QSignalBlocker quiet(LBComPort);
    LBComPort->insertItem(at, row);
    ShowPortPresence();
}

QStringList TOpenCom1Dlg::PortRows() const {
    QStringList rows;
    for (int i = 0; i < LBComPort->count(); ++i)
        rows << LBComPort->item(i)->text();
    return rows;
}

void TOpenCom1Dlg::SelectPort(const QString& portName) {
    int chosen = LBComPort->count() > 0 ? 0 : -1;
    for (int i = 0; i < LBComPort->count(); ++i) {
        if (PortNameOfRow(LBComPort->item(i)->text()) == portName) {
            chosen = i;
            break;
        }
    }
    LBComPort->setCurrentRow(chosen);
    LBComPortClick();
}

QString TOpenCom1Dlg::ChosenRow() const {
    const QList<QListWidgetItem*> selected = LBComPort->selectedItems();
    if (!selected.isEmpty())
        return selected.first()->text();
    // After a refresh nothing is selected, but STComPort still names the
    // operator's choice; that is what Open is expected to use.
    const QString shown = PortNameOfRow(STComPort->text());
    for (int i = 0; i < LBComPort->count(); ++i) {
        if (PortNameOfRow(LBComPort->item(i)->text()) == shown)
            return LBComPort->item(i)->text();
    }
    return LBComPort->count() > 0 ? LBComPort->item(0)->text() : QString();
}

int TOpenCom1Dlg::SpeedIndex() const {
    return RGComSpeedButtons->checkedId();
}

void TOpenCom1Dlg::SetSpeedIndex(int index) {
    if (auto* button = RGComSpeedButtons->button(index))
        button->setChecked(true);
}

void TOpenCom1Dlg::CheckPortsChanged() {
    const QStringList rows = EnumeratedPortRows();
    if (rows != lastRows_)
        RefreshPortList();
}

void TOpenCom1Dlg::ShowPortPresence() {
    const bool none = LBComPort->count() == 0;
    NoPortLabel->setVisible(none);
    RetryBtn->setVisible(none);
    OKBtn->setEnabled(!none);
}

void TOpenCom1Dlg::LBComPortClick() {
    if (QListWidgetItem* item = LBComPort->currentItem())
        STComPort->setText(item->text());
}

void TOpenCom1Dlg::ToggleWriteSpeed(Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::ControlModifier))
        return;
    const bool show = StaticText1->isHidden();
    StaticText1->setVisible(show);
    CB_WrSpeed->setVisible(show);
}

void TOpenCom1Dlg::Button1Click() {
    ShowPortCheck(this);
}

void TOpenCom1Dlg::MnBtErrClick() {
    TConfErrDlg dialog(this);
    dialog.CBReWrite->setChecked(reWriteMode_ && *reWriteMode_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ApplyReWriteMode(dialog.CBReWrite->isChecked());
}

void TOpenCom1Dlg::ApplyReWriteMode(bool on) {
    if (reWriteMode_)
        *reWriteMode_ = on;
    if (on) {
        CBAutoCheck->setChecked(false);
        CBAutoCheck->setEnabled(false);
        setWindowTitle(tr("シリアルポートのオープン［再書込みモード］"));
    } else {
        CBAutoCheck->setEnabled(true);
        setWindowTitle(tr("シリアルポートのオープン"));
    }
}

void TOpenCom1Dlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    devicePoll_.start();
}

void TOpenCom1Dlg::hideEvent(QHideEvent* event) {
    devicePoll_.stop();
    QDialog::hideEvent(event);
}

void TOpenCom1Dlg::mouseDoubleClickEvent(QMouseEvent* event) {
    ToggleWriteSpeed(event->modifiers());
    QDialog::mouseDoubleClickEvent(event);
}

bool TOpenCom1Dlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LBComPort->viewport() && event->type() == QEvent::MouseButtonDblClick)
        ToggleWriteSpeed(static_cast<QMouseEvent*>(event)->modifiers());
    return QDialog::eventFilter(watched, event);
}

}  // namespace nv7
