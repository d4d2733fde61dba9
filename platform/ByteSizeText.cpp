// The words for a size bound in messages; the same on every system.
#include <QCoreApplication>

#include "platform/RegularFile.h"

namespace nv7 {

QString byteSizeText(qint64 bytes) {
    constexpr qint64 kMiB = 1024 * 1024;
    constexpr qint64 kKiB = 1024;
    if (bytes >= kMiB && bytes % kMiB == 0)
        return QStringLiteral("%1 MiB").arg(bytes / kMiB);
    if (bytes >= kKiB && bytes % kKiB == 0)
        return QStringLiteral("%1 KiB").arg(bytes / kKiB);
    return QCoreApplication::translate("ByteSizeText", "%1 bytes").arg(bytes);
}

}  // namespace nv7
