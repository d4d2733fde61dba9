#pragma once

#include <QList>
#include <QString>

namespace nv7 {

// What the tool can tell about one serial device, in place of the device
// manager that the operator would open on the desktop platform.
struct SerialDeviceInfo {
    QString portName;  // COM name, empty when the device has none yet
    QString path;
    QString stableAlias;  // /dev/serial/by-id link to it, empty when none
    QString description;
    QString usbIds;  // "VVVV:PPPP", empty when not a USB device
    QString serialNumber;
    bool accessible = false;  // it opened for reading and writing just now
    QString problem;          // why it did not, and what to do; empty when it did
};

// Every serial device the system lists, and the NV7UPDATE_PORTS entries.
QList<SerialDeviceInfo> ListSerialDevices();

// The by-id link that resolves to path, or an empty text.
QString StableAliasOf(const QString& path, const QString& byIdFolder);

}  // namespace nv7
