#include "platform/PortAccess.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <cerrno>
#include <cstring>
#include <vector>

namespace nv7 {

ProcessIdentity ProcessIdentity::Current() {
    ProcessIdentity identity;
    identity.pid = ::getpid();
    if (const passwd* user = ::getpwuid(::geteuid()))
        identity.userName = QString::fromLocal8Bit(user->pw_name);
    else
        identity.userName = qEnvironmentVariable("USER");
    identity.groupIds << ::getegid();
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        const int got = ::getgroups(count, groups.data());
        for (int i = 0; i < got; ++i)
            identity.groupIds << groups[static_cast<std::size_t>(i)];
    }
    return identity;
}

PortOpenAttempt TryOpenPort(const QString& devicePath, const PortSystemFiles& files) {
    PortOpenAttempt attempt;
    attempt.lockFile = LockFilePathFor(devicePath, files.lockFolders);
    if (attempt.lockFile.isEmpty()) {
        attempt.step = PortOpenStep::NoLockFolder;
        return attempt;
    }
    // QLockFile decides as the real open will: a lock of a process that has
    // gone, or an old one nobody holds, is taken over.
    QLockFile lock(attempt.lockFile);
    if (!lock.tryLock(0)) {
        attempt.step = PortOpenStep::Lock;
        attempt.error = lock.error();
        return attempt;
    }
    const QByteArray path = QFile::encodeName(devicePath);
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        attempt.step = PortOpenStep::Device;
        attempt.error = errno;
        return attempt;
    }
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        attempt.step = PortOpenStep::Terminal;
        attempt.error = errno;
    }
    ::close(fd);
    return attempt;
}

namespace {

const QString kModemManager = QStringLiteral("ModemManager");

QString modemManagerAdvice() {
    return QCoreApplication::translate(
        "PortAccess",
        "sudo systemctl stop ModemManager で止めるか、udev ルール "
        "ENV{ID_MM_DEVICE_IGNORE}=\"1\" でこのデバイスを対象外にしてください。");
}

QString holderText(const PortHolder& holder, const ProcessIdentity& identity) {
    if (holder.pid == identity.pid)
        return QCoreApplication::translate("PortAccess", "このプログラム自身が使用中です。");
    if (holder.name == kModemManager)
        return QCoreApplication::translate("PortAccess", "ModemManager (PID %1) が使用中です。")
                   .arg(holder.pid) +
               modemManagerAdvice();
    return QCoreApplication::translate("PortAccess",
                                       "%1 (PID %2) が使用中です。%1 を終了してください。")
        .arg(holder.name, QString::number(holder.pid));
}

QString lockText(const PortOpenAttempt& attempt, const QString& devicePath,
                 const PortSystemFiles& files, const ProcessIdentity& identity) {
    if (attempt.error != QLockFile::LockFailedError) {
        return QCoreApplication::translate(
                   "PortAccess",
                   "%1 のロックファイル %2 を作成できません。%3 に書き込めるか確認してください。")
            .arg(devicePath, attempt.lockFile, QFileInfo(attempt.lockFile).path());
    }
    const auto pid = LockFilePid(attempt.lockFile);
    if (!pid) {
        return QCoreApplication::translate("PortAccess",
                                           "%1 は他のプログラムが使用中です (ロックファイル %2)。")
            .arg(devicePath, attempt.lockFile);
    }
    const QString name = ProcessName(*pid, files.procFolder);
    if (name.isEmpty()) {
        return QCoreApplication::translate(
                   "PortAccess",
                   "%1 のロックファイル %2 が残っています (PID %3 のプロセスはもうありません)。"
                   "削除してください: sudo rm %2")
            .arg(devicePath, attempt.lockFile, QString::number(*pid));
    }
    return QCoreApplication::translate("PortAccess", "%1 は").arg(devicePath) +
           holderText({*pid, name}, identity);
}

QString busyText(const QString& devicePath, const PortSystemFiles& files,
                 const ProcessIdentity& identity) {
    const QList<PortHolder> holders = ProcessesHolding(devicePath, files.procFolder);
    if (holders.isEmpty()) {
        return QCoreApplication::translate(
                   "PortAccess", "%1 は他のプログラムが使用中です。多くの場合 ModemManager です: ")
                   .arg(devicePath) +
               modemManagerAdvice();
    }
    QString text = QCoreApplication::translate("PortAccess", "%1 は").arg(devicePath);
    for (const PortHolder& holder : holders)
        text += holderText(holder, identity);
    return text;
}

QString modeText(mode_t mode) {
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

QString ownerName(uid_t uid) {
    if (const passwd* user = ::getpwuid(uid))
        return QString::fromLocal8Bit(user->pw_name);
    return QString::number(uid);
}

QString joinGroupText(const QString& group) {
    return QCoreApplication::translate(
               "PortAccess",
               "%1 グループに参加してください: sudo usermod -aG %1 $USER の後、"
               "ログインし直してください。")
        .arg(group);
}

QString permissionText(const QString& devicePath, const PortSystemFiles& files,
                       const ProcessIdentity& identity) {
    const QString opening =
        QCoreApplication::translate("PortAccess", "%1 を開く権限がありません。").arg(devicePath);
    struct stat info {};
    if (::stat(QFile::encodeName(devicePath).constData(), &info) != 0)
        return opening + joinGroupText(QStringLiteral("dialout"));
    const auto group = FindGroup(info.st_gid, files.groupFile);
    const QString groupName = group ? group->name : QString::number(info.st_gid);
    const bool groupMayUse = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (groupMayUse && info.st_gid != 0 && !identity.groupIds.contains(info.st_gid)) {
        if (group && group->members.contains(identity.userName)) {
            return opening +
                   QCoreApplication::translate("PortAccess",
                                               "ユーザー %1 は %2 グループに登録済みですが、"
                                               "このログインにはまだ反映されていません。"
                                               "ログアウトしてログインし直してください。")
                       .arg(identity.userName, groupName);
        }
        return opening + joinGroupText(groupName);
    }
    return opening +
           QCoreApplication::translate("PortAccess",
                                       "所有者 %1、グループ %2、モード %3 では読み書きできません。"
                                       "管理者にデバイスの権限を確かめてもらってください。")
               .arg(ownerName(info.st_uid), groupName, modeText(info.st_mode));
}

QString deviceText(int error, const QString& devicePath, const PortSystemFiles& files,
                   const ProcessIdentity& identity) {
    switch (error) {
        case EACCES:
        case EPERM:
            return permissionText(devicePath, files, identity);
        case EBUSY:
            return busyText(devicePath, files, identity);
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return QCoreApplication::translate(
                       "PortAccess",
                       "%1 が見つかりません。アダプタが外されたか、名前が変わりました。"
                       "接続を確かめてください。")
                .arg(devicePath);
        case EIO:
            return QCoreApplication::translate(
                       "PortAccess",
                       "%1 が応答しません (入出力エラー)。アダプタを挿し直してください。")
                .arg(devicePath);
        default:
            return QCoreApplication::translate("PortAccess", "%1 を開けません (エラー %2: %3)。")
                .arg(devicePath, QString::number(error),
                     QString::fromLocal8Bit(std::strerror(error)));
    }
}

}  // namespace

QString PortOpenFailureReason(const PortOpenAttempt& attempt, const QString& devicePath,
                              const PortSystemFiles& files, const ProcessIdentity& identity) {
    switch (attempt.step) {
        case PortOpenStep::Opened:
            return QString();
        case PortOpenStep::NoLockFolder:
            return QCoreApplication::translate("PortAccess",
                                               "%1 のロックファイルを置けるフォルダーがありません。"
                                               "%2 のどれかに書き込めるようにしてください。")
                .arg(devicePath, files.lockFolders.join(QStringLiteral(", ")));
        case PortOpenStep::Lock:
            return lockText(attempt, devicePath, files, identity);
        case PortOpenStep::Device:
            return deviceText(attempt.error, devicePath, files, identity);
        case PortOpenStep::Terminal:
            return QCoreApplication::translate("PortAccess", "%1 はシリアルポートではありません。")
                .arg(devicePath);
        case PortOpenStep::Unexplained:
            break;
    }
    return QCoreApplication::translate("PortAccess",
                                       "%1 を開けませんでした (%2)。もう一度試してください。")
        .arg(devicePath, attempt.detail);
}

QString ReasonPortDidNotOpen(const QString& devicePath, const QString& portError) {
    const PortSystemFiles files;
    PortOpenAttempt attempt = TryOpenPort(devicePath, files);
    if (attempt.step == PortOpenStep::Opened) {
        attempt.step = PortOpenStep::Unexplained;
        attempt.detail = portError;
    }
    return PortOpenFailureReason(attempt, devicePath, files, ProcessIdentity::Current());
}

QString OpenedDeviceIdentity(qintptr descriptor, const QString& devicePath) {
    struct stat info {};
    if (::fstat(static_cast<int>(descriptor), &info) != 0)
        return QString();
    return QStringLiteral("%1:%2:%3 %4")
        .arg(static_cast<qulonglong>(info.st_dev))
        .arg(static_cast<qulonglong>(info.st_ino))
        .arg(static_cast<qulonglong>(info.st_rdev))
        .arg(QFileInfo(devicePath).canonicalFilePath());
}

}  // namespace nv7
