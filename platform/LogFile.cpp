#include "platform/LogFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "platform/RegularFile.h"

namespace nv7 {

QString ProductVersion() {
#ifdef NV7_PRODUCT_VERSION
    return QStringLiteral(NV7_PRODUCT_VERSION);
#else
    return QStringLiteral("0.0.0.0");
#endif
}

QString SuggestedLogPath(const QDateTime& now, const QString& portName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString port = portName.isEmpty() ? QString() : portName + QLatin1Char('-');
    return QDir(folder).filePath(QStringLiteral("nv7update-") + port +
                                 now.toString(QStringLiteral("yyyyMMdd-HHmmss'.log'")));
}

QString LogFileText(const LogFileHeader& header, const QStringList& lines) {
    QString port = header.portName.isEmpty() ? QCoreApplication::translate("LogFile", "(未選択)")
                                             : header.portName;
    if (!header.portDevice.isEmpty())
        port += QStringLiteral(" (%1)").arg(header.portDevice);
    QString text;
    text += QCoreApplication::translate("LogFile", "NV7 ファームウェア更新ツール Ver %1\n")
                .arg(header.toolVersion);
    text += QCoreApplication::translate("LogFile", "ポート : %1\n").arg(port);
    text += QCoreApplication::translate("LogFile", "保存日時 : %1\n")
                .arg(header.savedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t")));
    if (!header.duration.isEmpty())
        text += QCoreApplication::translate("LogFile", "所要時間 : %1\n").arg(header.duration);
    text += QLatin1Char('\n');
    for (const QString& line : lines) {
        text += line;
        text += QLatin1Char('\n');
    }
    return text;
}

bool WriteLogFile(const QString& path, const LogFileHeader& header, const QStringList& lines,
                  QString& error) {
    // A save that fails half-way must not leave a cut log that looks whole.
    QString reason;
    if (writeWholeFile(path, LogFileText(header, lines).toUtf8(), reason))
        return true;
    error = QCoreApplication::translate("LogFile", "ログファイル ") + reason;
    return false;
}

}  // namespace nv7
