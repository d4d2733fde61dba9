#include "platform/RegularFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace nv7 {

namespace {

QString refusal(const QString& path, const QString& why) {
    return QCoreApplication::translate("RegularFile", "%1 を読み込めません: %2").arg(path, why);
}

// Why a file of this kind is refused; empty for a regular file.
QString kindProblem(mode_t mode) {
    if (S_ISREG(mode))
        return QString();
    if (S_ISDIR(mode))
        return QCoreApplication::translate("RegularFile", "フォルダ（ディレクトリ）です");
    if (S_ISFIFO(mode))
        return QCoreApplication::translate("RegularFile",
                                           "パイプ（FIFO）で、通常のファイルではありません");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QCoreApplication::translate("RegularFile",
                                           "デバイスで、通常のファイルではありません");
    return QCoreApplication::translate("RegularFile", "通常のファイルではありません");
}

}  // namespace

bool openRegularFile(QFile& file, const QString& path, qint64 maxBytes, QString& error) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait forever.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Taken before anything else can touch errno.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        error = QCoreApplication::translate("RegularFile", "%1 を開けません: %2").arg(path, why);
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        error = refusal(path, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return false;
    }
    const QString problem = kindProblem(status.st_mode);
    if (!problem.isEmpty() || status.st_size > maxBytes) {
        const QString tooLarge =
            QCoreApplication::translate("RegularFile", "%1 を超える大きさです");
        error = refusal(path, !problem.isEmpty() ? problem : tooLarge.arg(byteSizeText(maxBytes)));
        ::close(fd);
        return false;
    }
    // Reads of a regular file never wait; the flag only mattered for the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = QCoreApplication::translate("RegularFile", "%1 を開けません: %2")
                    .arg(path, file.errorString());
        ::close(fd);
        return false;
    }
    return true;
}

namespace {

QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString writeRefusal(const QString& path, const QString& why) {
    return QCoreApplication::translate("RegularFile", "%1 を書き込めません: %2").arg(path, why);
}

// Writes all bytes to fd, waiting for a device or a pipe that is slow to take
// them, but never longer than kWriteStallMs without progress.
bool writeAll(int fd, const QByteArray& bytes, QString& why) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            why = systemReason();
            return false;
        }
        pollfd ready{fd, POLLOUT, 0};
        const int polled = ::poll(&ready, 1, kWriteStallMs);
        if (polled == 0) {
            why =
                QCoreApplication::translate("RegularFile", "%1 ミリ秒待っても書き込みが進みません")
                    .arg(kWriteStallMs);
            return false;
        }
        if (polled < 0 && errno != EINTR) {
            why = systemReason();
            return false;
        }
    }
    return true;
}

// What a path that exists is to a writer: written beside and renamed over
// (Replace), written where it is (InPlace), or refused with a reason.
enum class WriteWay { Replace, InPlace, Refused };

WriteWay wayFor(mode_t mode, QString& why) {
    if (S_ISREG(mode))
        return WriteWay::Replace;
    if (S_ISCHR(mode) || S_ISFIFO(mode))
        return WriteWay::InPlace;
    why = kindProblem(mode);
    return WriteWay::Refused;
}

// Opens a device or a FIFO for writing without waiting: a FIFO without a
// reader would otherwise hold the writer forever, a terminal for its carrier.
int openInPlace(const QString& path, QString& why) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = errno == ENXIO
                  ? QCoreApplication::translate("RegularFile", "読み手のいないパイプ（FIFO）です")
                  : systemReason();
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || wayFor(status.st_mode, why) != WriteWay::InPlace) {
        if (why.isEmpty())
            why = systemReason();
        ::close(fd);
        return -1;
    }
    return fd;
}

// Where a write lands: the path itself, or the file that a symbolic link
// (also one whose file does not exist yet) names.
QString finalTarget(const QString& path) {
    const QFileInfo info(path);
    if (info.exists())
        return info.isSymLink() ? info.canonicalFilePath() : path;
    return info.isSymLink() ? info.symLinkTarget() : path;
}

bool replaceRegularFile(const QString& path, const QString& target, const QByteArray& bytes,
                        QString& error) {
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    const bool existed = ::stat(targetName.constData(), &old) == 0;
    // Named after the target and created exclusively, so nothing of anyone
    // else's is opened; the mode asked for is trimmed by the umask as usual.
    int fd = -1;
    QByteArray temporary;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = targetName + ".tmp" + QByteArray::number(::getpid()) + "-" +
                    QByteArray::number(attempt);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = writeRefusal(path, systemReason());
        return false;
    }
    QString why;
    bool written = writeAll(fd, bytes, why);
    if (written && existed)
        ::fchmod(fd, old.st_mode & 07777);
    if (written && ::fsync(fd) != 0) {
        why = systemReason();
        written = false;
    }
    ::close(fd);
    // Something other than a regular file may have taken the place meanwhile.
    struct stat now {};
    if (written && ::lstat(targetName.constData(), &now) == 0 && !S_ISREG(now.st_mode)) {
        why = kindProblem(now.st_mode);
        written = false;
    }
    if (written && ::rename(temporary.constData(), targetName.constData()) != 0) {
        why = systemReason();
        written = false;
    }
    if (!written) {
        ::unlink(temporary.constData());
        error = writeRefusal(path, why);
    }
    return written;
}

}  // namespace

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString& error) {
    const QString target = finalTarget(path);
    struct stat status {};
    QString why;
    WriteWay way = WriteWay::Replace;
    if (::stat(QFile::encodeName(target).constData(), &status) == 0)
        way = wayFor(status.st_mode, why);
    if (way == WriteWay::Refused) {
        error = writeRefusal(path, why);
        return false;
    }
    if (way == WriteWay::Replace)
        return replaceRegularFile(path, target, bytes, error);
    const int fd = openInPlace(target, why);
    if (fd < 0 || !writeAll(fd, bytes, why)) {
        if (fd >= 0)
            ::close(fd);
        error = writeRefusal(path, why);
        return false;
    }
    ::close(fd);
    return true;
}

namespace {

// Opens the file a growing file or a record goes into: a regular file (or
// none yet) with fileFlags, anything else in place or not at all. inPlace
// tells which; why holds the reason of a failure. The path is opened without
// waiting and judged by what was opened, never by a look before: a FIFO put
// in place of the file in between would otherwise hold the open for ever.
int openWriteTarget(const QString& target, int fileFlags, bool& inPlace, QString& why) {
    inPlace = false;
    const QByteArray name = QFile::encodeName(target);
    // Truncated only once it is known to be a regular file.
    const int fd = ::open(
        name.constData(),
        O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (fileFlags & ~O_TRUNC), 0666);
    if (fd < 0) {
        const int openError = errno;
        // Only for the reason's words: a folder or a socket says what it is.
        struct stat status {};
        const bool seen = ::stat(name.constData(), &status) == 0;
        if (seen && wayFor(status.st_mode, why) == WriteWay::Refused)
            return -1;
        why = seen && S_ISFIFO(status.st_mode) && openError == ENXIO
                  ? QCoreApplication::translate("RegularFile", "読み手のいないパイプ（FIFO）です")
                  : QString::fromLocal8Bit(std::strerror(openError));
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        why = systemReason();
        ::close(fd);
        return -1;
    }
    switch (wayFor(status.st_mode, why)) {
        case WriteWay::Refused:
            ::close(fd);
            return -1;
        case WriteWay::InPlace:
            inPlace = true;
            return fd;
        case WriteWay::Replace:
            break;
    }
    if ((fileFlags & O_TRUNC) != 0 && ::ftruncate(fd, 0) != 0) {
        why = systemReason();
        ::close(fd);
        return -1;
    }
    // Writes to a regular file never wait; the flag only mattered for the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

int openGrowingFile(const QString& path, QString& error, WriterWaits waits) {
    QString why;
    bool inPlace = false;
    const int fd = openWriteTarget(finalTarget(path), O_TRUNC, inPlace, why);
    // A trace waits for its reader, like any program writing into a pipe.
    if (fd >= 0 && inPlace && waits == WriterWaits::Yes)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (fd < 0)
        error = writeRefusal(path, why);
    return fd;
}

qint64 writeWithoutWaiting(int fd, const char* data, qint64 size, QString& reason) {
    for (;;) {
        const ssize_t n = ::write(fd, data, static_cast<std::size_t>(size));
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        reason = systemReason();
        return -1;
    }
}

bool waitUntilWritable(int fd, int ms) {
    pollfd ready{fd, POLLOUT, 0};
    return ::poll(&ready, 1, ms) > 0 && (ready.revents & POLLOUT) != 0;
}

void closeDescriptor(int fd) {
    ::close(fd);
}

namespace {

// An exclusive lock on fd, waited for in short sleeps but never longer than ms:
// a holder only ever writes one line.
bool lockWithin(int fd, int ms, QString& why) {
    constexpr int kStepMs = 10;
    for (int waited = 0;; waited += kStepMs) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            why = systemReason();
            return false;
        }
        if (waited >= ms) {
            why =
                QCoreApplication::translate("RegularFile", "%1 ミリ秒待っても書き込みが進みません")
                    .arg(kWriteStallMs);
            return false;
        }
        ::usleep(kStepMs * 1000);
    }
}

// What has to go before a record so that it starts a line of its own: nothing
// when the file ends with a whole line, else the rest of a line end. The file
// is read through a descriptor of its own (the record's is write-only), and
// only when that is the file the record goes into.
QByteArray lineEndBefore(const QString& target, const struct stat& file) {
    const int fd =
        ::open(QFile::encodeName(target).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return QByteArray();
    struct stat status {};
    char last = '\n';
    if (::fstat(fd, &status) != 0 || status.st_dev != file.st_dev || status.st_ino != file.st_ino ||
        ::pread(fd, &last, 1, file.st_size - 1) != 1)
        last = '\n';
    ::close(fd);
    if (last == '\n')
        return QByteArray();
    return last == '\r' ? QByteArray("\n") : QByteArray("\r\n");
}

}  // namespace

bool appendRecord(const QString& path, const QByteArray& head, const QByteArray& line,
                  QString& error, QString* note) {
    const QString target = finalTarget(path);
    QString why;
    bool inPlace = false;
    const int fd = openWriteTarget(target, O_APPEND, inPlace, why);
    if (fd < 0) {
        error = writeRefusal(path, why);
        return false;
    }
    // Another station process may be adding its unit; the lock keeps the
    // head single and every line whole. It goes with the descriptor.
    struct stat status {};
    bool written = true;
    if (!inPlace) {
        written = lockWithin(fd, kWriteStallMs, why) && ::fstat(fd, &status) == 0;
        if (!written && why.isEmpty())
            why = systemReason();
    }
    QByteArray bytes = line;
    if (written && !inPlace && status.st_size == 0) {
        bytes = head + line;
    } else if (written && !inPlace) {
        // A line cut by an earlier write that failed and could not be taken
        // back, or by another program, must not swallow this record.
        const QByteArray lineEnd = lineEndBefore(target, status);
        if (!lineEnd.isEmpty() && note)
            *note = QCoreApplication::translate(
                        "RegularFile",
                        "%1 の最後の行が途中で切れていました。記録は新しい行から書き込みました")
                        .arg(path);
        bytes = lineEnd + line;
    }
    const bool started = written;
    if (written)
        written = writeAll(fd, bytes, why);
    if (written && !inPlace && ::fsync(fd) != 0) {
        why = systemReason();
        written = false;
    }
    // A write that a full disk cut short is taken back, so the file still
    // ends with a whole line; the lock is still held.
    if (started && !written && !inPlace) {
        const bool rolledBack = ::ftruncate(fd, status.st_size) == 0 && ::fsync(fd) == 0;
        why = rolledBack ? QCoreApplication::translate(
                               "RegularFile",
                               "%1（書きかけの行は取り除き、ファイルは最後の完全な行で終わります）")
                               .arg(why)
                         : QCoreApplication::translate(
                               "RegularFile",
                               "%1（途中で切れた行が残っています。次の記録は新しい行から始めます）")
                               .arg(why);
    }
    ::close(fd);
    if (!written)
        error = writeRefusal(path, why);
    return written;
}

}  // namespace nv7
