#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace nv7 {

// The folders that QSerialPort tries for its lock file, in its order.
QStringList DefaultLockFolders();

// Where the system keeps what tells who holds a port and who may open it.
// The defaults are the real places; tests point them into a temporary folder.
struct PortSystemFiles {
    QString procFolder = QStringLiteral("/proc");
    QString groupFile = QStringLiteral("/etc/group");
    QStringList lockFolders = DefaultLockFolders();
};

// The lock file that QSerialPort takes for a device: "LCK.." and the path
// without "/dev/", slashes made "_", in the first folder that is readable and
// either holds that file already or is writable. Empty when no folder is.
QString LockFilePathFor(const QString& devicePath, const QStringList& lockFolders);

// The process number a lock file names: QLockFile's first line, the UUCP
// "%10d" form, or the old 4-byte binary form. Nothing when unreadable.
std::optional<qint64> LockFilePid(const QString& lockFile);

// The command name of a running process (its comm); empty when no such
// process is running or it cannot be read.
QString ProcessName(qint64 pid, const QString& procFolder);

struct PortHolder {
    qint64 pid = 0;
    QString name;  // empty when the process has gone
};

// Every process with the device open, as far as the descriptor folders can
// be read (another user's are not, unless this process is root).
QList<PortHolder> ProcessesHolding(const QString& devicePath, const QString& procFolder);

// One group of the group file.
struct GroupEntry {
    uint gid = 0;
    QString name;
    QStringList members;
};

// The group with this id; nothing when the file has none.
std::optional<GroupEntry> FindGroup(uint gid, const QString& groupFile);

}  // namespace nv7
