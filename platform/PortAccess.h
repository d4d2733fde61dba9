#pragma once

#include <QList>
#include <QString>

#include "platform/PortHolders.h"

namespace nv7 {

// Who this process is to the system's permission checks.
struct ProcessIdentity {
    qint64 pid = 0;
    QString userName;
    QList<uint> groupIds;  // the effective group and the supplementary ones

    static ProcessIdentity Current();
};

// How far an attempt to open a port got, in the order the real open goes.
enum class PortOpenStep {
    Opened,
    NoLockFolder,  // no folder to put the lock file in
    Lock,          // the lock file could not be taken; error is QLockFile's error
    Device,        // the device did not open; error is errno
    Terminal,      // the device opened but is no terminal; error is errno
    Unexplained,   // the real open failed, a second try did not; detail says what it said
};

struct PortOpenAttempt {
    PortOpenStep step = PortOpenStep::Opened;
    int error = 0;
    QString lockFile;  // the lock file the attempt took or met
    QString detail;
};

// Opens the device as QSerialPort does: its lock file first, then the device
// non-blocking for reading and writing, then the terminal settings are read.
// Closes it again at once and changes no setting. Like any open of a serial
// device it raises DTR and RTS until the close.
PortOpenAttempt TryOpenPort(const QString& devicePath, const PortSystemFiles& files);

// Why the port did not open and what the operator can do about it, in
// Japanese; empty when it opened.
QString PortOpenFailureReason(const PortOpenAttempt& attempt, const QString& devicePath,
                              const PortSystemFiles& files, const ProcessIdentity& identity);

// The reason after QSerialPort refused to open the device: its error does not
// say whether a lock, the permissions or another program stood in the way,
// so the device is tried once more to find out. portError is what the port
// said, for when the second try opens.
// Which device an open port's descriptor reached: the node's device and
// inode numbers, the device number it stands for, and where the path led.
// Another device put behind the same path (a new pseudo-terminal, an adapter
// plugged in again, a link that now points elsewhere) gives another text.
QString OpenedDeviceIdentity(qintptr descriptor, const QString& devicePath);

QString ReasonPortDidNotOpen(const QString& devicePath, const QString& portError);

}  // namespace nv7
