#pragma once

#include <QDialog>
#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include "platform/EnumCom.h"
#include "platform/SerialDevices.h"

namespace nv7 {

// The station's ports: the present serial ports as the port-open dialog
// lists them, each with a check box, at most kMostPorts of them checked.
class TStationPortsDlg : public QDialog {
    Q_OBJECT
  public:
    // The station window has room for this many tiles.
    static constexpr int kMostPorts = 8;

    explicit TStationPortsDlg(QWidget* parent = nullptr);

    // Fills the list from a fresh enumeration; the checked ports stay checked.
    void RefreshPortList();
    void SetPorts(const TEnumCom& ports);
    // Checks these ports and no others; a name not in the list is told
    // under it, and names past kMostPorts are left out.
    void SetChosen(const QStringList& portNames);
    // The checked ports' names, in the list's order.
    QStringList ChosenPorts() const;
    // Marks the rows of the ports that did not open, with the reason.
    void ShowAccess(const QList<SerialDeviceInfo>& devices);

    // Polled while the dialog is open: Linux sends no device-change message.
    void CheckPortsChanged();
    // "ポートの確認...": the table of every device, and the marks in the list.
    void CheckBtnClick();

    QLabel* Label1;
    QListWidget* LBComPort;
    // Why the last check was refused; empty otherwise.
    QLabel* LimitLabel;
    // The chosen ports that are not present now.
    QLabel* MissingLabel;
    // The reason the current row's port did not open.
    QLabel* AccessLabel;
    QLabel* NoPortLabel;
    QPushButton* RetryBtn;
    QPushButton* CheckBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void PortChecked(QListWidgetItem* item);
    void ShowCurrentAccess();
    void ShowChoice();

    QStringList lastRows_;
    QStringList missing_;
    QTimer devicePoll_;
};

}  // namespace nv7
