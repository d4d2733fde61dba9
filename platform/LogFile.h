#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace nv7 {

// What a saved log starts with, so a file sent in with a report says which
// tool, which port and when.
struct LogFileHeader {
    QString toolVersion;  // the product version, e.g. "1.0.9.0"
    QString portName;     // "COM1"; empty when no port was chosen yet
    QString portDevice;   // the device behind it, e.g. "/dev/ttyUSB0"; may be empty
    QDateTime savedAt;
    QString duration;  // how long the log spans, e.g. "1分10秒"; empty: no line
};

// The saved log: the header lines, an empty line, then the log's lines, each
// ended by "\n".
QString LogFileText(const LogFileHeader& header, const QStringList& lines);

// Writes LogFileText as UTF-8 (no byte-order mark) to path, replacing it
// whole or not at all. On failure returns false with a Japanese reason naming
// the file in error.
bool WriteLogFile(const QString& path, const LogFileHeader& header, const QStringList& lines,
                  QString& error);

// Where a log of the given moment is offered to be saved: a time-stamped
// name ("nv7update-20261218-093000.log", with the port after "nv7update-"
// when one is given) in the user's documents, or home when there are none.
QString SuggestedLogPath(const QDateTime& now, const QString& portName = QString());

// The product version this build carries.
QString ProductVersion();

}  // namespace nv7
