/*
 * Builds the device list in two passes: first the present registry ports that come from the
 * environment, then the ports Qt enumerates, minus those the first pass gave. Both sides of that
 * check are canonical paths, so a link and its target count as one device. The registry is
 * refreshed first because both passes take port names from it. Each entry's access result comes
 * from an open attempt made while listing.
 */
#include "platform/SerialDevices.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>

#include "platform/PortAccess.h"
#include "platform/PortNames.h"

namespace nv7 {

namespace {

const QString kByIdFolder = QStringLiteral("/dev/serial/by-id");

// A port counts as usable only when it really opens: permissions alone do
// not show a lock or another program holding it.
void tryOpen(SerialDeviceInfo& info) {
    const PortSystemFiles files;
    const PortOpenAttempt attempt = TryOpenPort(info.path, files);
    info.accessible = attempt.step == PortOpenStep::Opened;
    info.problem = PortOpenFailureReason(attempt, info.path, files, ProcessIdentity::Current());
}

QString hex4(quint16 value) {
    // Zero-padded to four digits, then upper-cased: 0x403 gives "0403", 0x1a86 gives "1A86".
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

QString comNameOf(const QString& path) {
    const auto number = PortRegistry::instance().numberFor(path);
    return number ? PortNameOf(*number) : QString();
}

}  // namespace

QString StableAliasOf(const QString& path, const QString& byIdFolder) {
    const QString target = QFileInfo(path).canonicalFilePath();
    // A path that does not exist has an empty canonical path, and so does a dangling link: without
    // this return the two would match.
    if (target.isEmpty())
        return QString();
    const QDir folder(byIdFolder);
    // QDir::System is needed because links to device nodes do not count as regular files.
    for (const QFileInfo& link : folder.entryInfoList(QDir::System | QDir::Files)) {
        if (link.canonicalFilePath() == target)
            return link.absoluteFilePath();
    }
    return QString();
}

QList<SerialDeviceInfo> ListSerialDevices() {
    PortRegistry::instance().refresh();
    QList<SerialDeviceInfo> devices;
    QStringList seen;
    for (const PortEntry& entry : PortRegistry::instance().presentPorts()) {
        // Other registry ports are left to the Qt pass, which can also fill in USB ids and serial
        // number.
        if (!entry.fromEnvironment)
            continue;
        SerialDeviceInfo info;
        info.portName = PortNameOf(entry.number);
        info.path = entry.path;
        info.stableAlias = StableAliasOf(entry.path, kByIdFolder);
        info.description = entry.description;
        tryOpen(info);
        devices << info;
        seen << QFileInfo(entry.path).canonicalFilePath();
    }
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        const QString path = port.systemLocation();
        if (seen.contains(QFileInfo(path).canonicalFilePath()))
            continue;
        SerialDeviceInfo info;
        info.portName = comNameOf(path);
        info.path = path;
        info.stableAlias = StableAliasOf(path, kByIdFolder);
        info.description = port.description();
        if (port.hasVendorIdentifier() && port.hasProductIdentifier())
            info.usbIds =
                hex4(port.vendorIdentifier()) + QLatin1Char(':') + hex4(port.productIdentifier());
        info.serialNumber = port.serialNumber();
        tryOpen(info);
        devices << info;
    }
    return devices;
}

}  // namespace nv7
