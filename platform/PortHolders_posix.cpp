#include "platform/PortHolders.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace nv7 {

QStringList DefaultLockFolders() {
    return {QStringLiteral("/var/lock"),
            QStringLiteral("/etc/locks"),
            QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"),
            QStringLiteral("/tmp"),
            QStringLiteral("/var/tmp"),
            QStringLiteral("/var/lock/lockdev"),
            QStringLiteral("/run/lock")};
}

QString LockFilePathFor(const QString& devicePath, const QStringList& lockFolders) {
    QString name = devicePath.startsWith(QLatin1String("/dev/")) ? devicePath.mid(5) : devicePath;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.prepend(QLatin1String("/LCK.."));
    for (const QString& folder : lockFolders) {
        const QFileInfo info(folder);
        const QString path = folder + name;
        if (info.isReadable() && (QFile::exists(path) || info.isWritable()))
            return path;
    }
    return QString();
}

std::optional<qint64> LockFilePid(const QString& lockFile) {
    QFile file(lockFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.read(256);
    const QByteArray firstLine = content.left(content.indexOf('\n')).trimmed();
    bool ok = false;
    const qint64 pid = firstLine.toLongLong(&ok);
    if (ok && pid > 0)
        return pid;
    if (content.size() == 4) {
        std::int32_t binary = 0;
        std::memcpy(&binary, content.constData(), sizeof binary);
        if (binary > 0)
            return binary;
    }
    return std::nullopt;
}

QString ProcessName(qint64 pid, const QString& procFolder) {
    QFile comm(QStringLiteral("%1/%2/comm").arg(procFolder).arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

namespace {

QString linkTarget(const QString& link) {
    char buffer[4096];
    const QByteArray path = QFile::encodeName(link);
    const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer - 1);
    if (length <= 0)
        return QString();
    return QFile::decodeName(QByteArray(buffer, static_cast<int>(length)));
}

bool holdsDevice(const QString& fdFolder, const QStringList& devicePaths) {
    const QDir folder(fdFolder);
    for (const QString& entry :
         folder.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (devicePaths.contains(linkTarget(folder.filePath(entry))))
            return true;
    }
    return false;
}

}  // namespace

QList<PortHolder> ProcessesHolding(const QString& devicePath, const QString& procFolder) {
    // A descriptor links to the device's real path; the operator may have
    // named it through a symbolic link.
    QStringList devicePaths{devicePath};
    const QString canonical = QFileInfo(devicePath).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != devicePath)
        devicePaths << canonical;
    QList<PortHolder> holders;
    const QDir proc(procFolder);
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || !holdsDevice(proc.filePath(entry + QStringLiteral("/fd")), devicePaths))
            continue;
        holders << PortHolder{pid, ProcessName(pid, procFolder)};
    }
    return holders;
}

std::optional<GroupEntry> FindGroup(uint gid, const QString& groupFile) {
    QFile file(groupFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    while (!file.atEnd()) {
        const QStringList fields =
            QString::fromLocal8Bit(file.readLine()).trimmed().split(QLatin1Char(':'));
        bool ok = false;
        if (fields.size() < 4 || fields[2].toUInt(&ok) != gid || !ok)
            continue;
        GroupEntry group;
        group.gid = gid;
        group.name = fields[0];
        group.members = fields[3].split(QLatin1Char(','), Qt::SkipEmptyParts);
        return group;
    }
    return std::nullopt;
}

}  // namespace nv7
