#pragma once

#include <QComboBox>
#include <QDialog>
#include <QPushButton>

#include "platform/EnumCom.h"

namespace nv7 {

// "COMポートの設定": one drop-down of port names and the port check.
class TPortSetDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TPortSetDlg(QWidget* parent = nullptr);

    // Lists the present ports, sorted, and shows currentName. A current port
    // that is not present is listed too, so the drop-down never lies about it.
    void BindPorts(const QString& currentName);
    void SetPortNames(const TEnumCom& ports, const QString& currentName);
    QString ChosenPortName() const { return ComComboBox1->currentText(); }

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QComboBox* ComComboBox1;
    QPushButton* BTCheckPort;

    void BTCheckPortClick();
};

}  // namespace nv7
