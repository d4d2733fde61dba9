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

// The product version this build carries.
QString ProductVersion();

}  // namespace nv7
