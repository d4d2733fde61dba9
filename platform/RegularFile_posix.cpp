#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nv7 {

namespace {

QString refusal(const QString& path, const QString& why) {
    return QStringLiteral("%1 を読み込めません: %2").arg(path, why);
}

// Why a file of this kind is refused; empty for a regular file.
QString kindProblem(mode_t mode) {
    if (S_ISREG(mode))
        return QString();
    if (S_ISDIR(mode))
        return QStringLiteral("フォルダ（ディレクトリ）です");
    if (S_ISFIFO(mode))
        return QStringLiteral("パイプ（FIFO）で、通常のファイルではありません");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("デバイスで、通常のファイルではありません");
    return QStringLiteral("通常のファイルではありません");
}

}  // namespace

bool openRegularFile(QFile& file, const QString& path, qint64 maxBytes, QString& error) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait forever.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = QStringLiteral("%1 を開けません: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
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
        error = refusal(path,
                        !problem.isEmpty()
                            ? problem
                            : QStringLiteral("%1 を超える大きさです").arg(byteSizeText(maxBytes)));
        ::close(fd);
        return false;
    }
    // Reads of a regular file never wait; the flag only mattered for the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = QStringLiteral("%1 を開けません: %2").arg(path, file.errorString());
        ::close(fd);
        return false;
    }
    return true;
}

}  // namespace nv7
