#include "dialogs/SetPort.h"

#include <QGridLayout>

#include "dialogs/DialogButtons.h"
#include "dialogs/PortCheck.h"

namespace nv7 {

TPortSetDlg::TPortSetDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PortSetDlg"));
    setWindowTitle(tr("COMポートの設定"));

    CreateOkCancelButtons(this, tr("設定"), OKBtn, CancelBtn);

    ComComboBox1 = new QComboBox(this);
    ComComboBox1->setObjectName(QStringLiteral("ComComboBox1"));
    ComComboBox1->setEditable(false);
    BTCheckPort = new QPushButton(tr("ポートの確認..."), this);
    BTCheckPort->setObjectName(QStringLiteral("BTCheckPort"));
    connect(BTCheckPort, &QPushButton::clicked, this, &TPortSetDlg::BTCheckPortClick);

    auto* layout = new QGridLayout(this);
    layout->addWidget(ComComboBox1, 0, 0);
    layout->addWidget(OKBtn, 0, 1);
    layout->addWidget(BTCheckPort, 1, 0);
    layout->addWidget(CancelBtn, 1, 1);
    resize(280, 90);
}

void TPortSetDlg::BindPorts(const QString& currentName) {
    TEnumCom ports;
    EnumPortDevices(ports);
    SetPortNames(ports, currentName);
}

void TPortSetDlg::SetPortNames(const TEnumCom& ports, const QString& currentName) {
    TEnumCom names;
    bool currentListed = false;
    for (int i = 0; i < ports.Count(); ++i) {
        names.AddPort(ports.Port(i).PortName, QString());
        currentListed = currentListed || ports.Port(i).PortName == currentName;
    }
    if (!currentListed && !currentName.isEmpty())
        names.AddPort(currentName, QString());
    names.SortPorts();
    ComComboBox1->clear();
    for (int i = 0; i < names.Count(); ++i)
        ComComboBox1->addItem(names.Port(i).PortName);
    ComComboBox1->setCurrentIndex(ComComboBox1->findText(currentName));
}

void TPortSetDlg::BTCheckPortClick() {
    ShowPortCheck(this);
}

}  // namespace nv7
