#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QTableWidget>

#include "platform/SerialDevices.h"

namespace nv7 {

// "可" or "不可".
QString AccessText(bool accessible);

// A small window with one row per serial device.
class PortCheckDialog : public QDialog {
    Q_OBJECT
  public:
    explicit PortCheckDialog(QWidget* parent = nullptr);
    void ShowDevices(const QList<SerialDeviceInfo>& devices);

    QTableWidget* DeviceTable;
};

// Opens the window modally; used by every "ポートの確認..." button.
void ShowPortCheck(QWidget* parent);

}  // namespace nv7
