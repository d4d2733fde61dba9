/*
 * Names the log file of each port in a run over several, and saves a run's log without letting a
 * failed save hide the update's own result.
 */
#include "cli/RunLog.h"

#include <QDateTime>

#include "cli/ConsoleServices.h"
#include "cli/ExitCodes.h"
#include "platform/LogFile.h"
#include "platform/PortNames.h"

namespace nv7cli {

QString logPathForPort(const QString& path, const QString& portName) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Without a slash or a dot lastIndexOf gives -1, which the comparison below handles. In
    // "a.b/run" the dot is before the slash, so the port goes at the end: "a.b/run.COM1".
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the file name (".log") is no extension.
    if (dot > slash + 1)
        return path.left(dot) + QLatin1Char('.') + portName + path.mid(dot);
    return path + QLatin1Char('.') + portName;
}

int saveRunLog(const QString& path, const QString& portName, const QStringList& lines, int status) {
    nv7::LogFileHeader header;
    header.toolVersion = nv7::ProductVersion();
    header.portName = portName;
    header.portDevice = nv7::DevicePathOf(portName).value_or(QString());
    header.savedAt = QDateTime::currentDateTime();
    QString error;
    if (nv7::WriteLogFile(path, header, lines, error))
        return status;
    printError(QStringLiteral("nv7update-cli: ") + error);
    return status == kExitOk ? kExitOutputLost : status;
}

}  // namespace nv7cli
