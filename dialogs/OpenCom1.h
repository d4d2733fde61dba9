#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include "platform/EnumCom.h"

namespace nv7 {

// What a port list shows when no serial port is present: the line that
// says so and its 再確認 button, named as the tests find them.
struct NoPortRow {
    QLabel* label;
    QPushButton* retry;
};
NoPortRow MakeNoPortRow(QWidget* parent);

// The port-open dialog: the present serial devices, "Auto Check" to try
// them all, the entry to the re-write setting, and a hidden write-speed box.
// Its caller fills it before showing and reads it afterwards.
class TOpenCom1Dlg : public QDialog {
    Q_OBJECT
  public:
    explicit TOpenCom1Dlg(QWidget* parent = nullptr);

    // The re-write flag that MnBtErr edits (the controller's ReWriteMode).
    void BindReWriteMode(bool* reWriteMode) { reWriteMode_ = reWriteMode; }

    // Empties LBComPort and fills it from a fresh enumeration; no row stays
    // selected and STComPort keeps its text.
    void RefreshPortList();
    void SetPortRows(const TEnumCom& ports);
    // Inserts one row at its place in the list's case-insensitive order.
    void AddPortRow(const QString& row);
    QStringList PortRows() const;
    // Selects the row of the given port name, or the first row; shows it.
    void SelectPort(const QString& portName);
    // The row the operator chose: the selected one, else the one STComPort
    // shows, else the first; empty when the list is empty.
    QString ChosenRow() const;

    int SpeedIndex() const;
    void SetSpeedIndex(int index);

    // Widens the list to its longest row, up to maxWidth for the whole
    // dialog: a port's path and description tell the ports apart.
    void FitToEntries(int maxWidth);

    // Polled while the dialog is open: Linux sends no device-change message.
    void CheckPortsChanged();

    QLabel* Label1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QGroupBox* RGComSpeed;
    QButtonGroup* RGComSpeedButtons;
    QCheckBox* CBAutoCheck;
    QListWidget* LBComPort;
    QLabel* STComPort;
    QPushButton* Button1;
    QPushButton* MnBtErr;
    QComboBox* CB_WrSpeed;
    QLabel* StaticText1;
    // Shown instead of a usable list when no serial port is present.
    QLabel* NoPortLabel;
    QPushButton* RetryBtn;

    void LBComPortClick();
    // A double-click shows or hides the write-speed box, but only with Ctrl.
    void ToggleWriteSpeed(Qt::KeyboardModifiers modifiers);
    void Button1Click();
    void MnBtErrClick();
    // Applies a re-write setting as MnBtErr does after OK.
    void ApplyReWriteMode(bool on);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowPortPresence();

    bool* reWriteMode_ = nullptr;
    QStringList lastRows_;
    QTimer devicePoll_;
};

}  // namespace nv7
