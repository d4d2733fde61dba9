#pragma once

#include <QFile>
#include <QString>

namespace nv7 {

// Opens path for reading when it is a regular file of at most maxBytes.
// A FIFO, a device or a directory is refused without ever blocking on it: the
// file is opened without waiting and examined through the open handle, so
// nothing can be swapped in between the test and the read. False, with a
// reason naming the file in error, when refused or not opened.
bool openRegularFile(QFile& file, const QString& path, qint64 maxBytes, QString& error);

// The bound in words, for messages: "64 MiB", "1 MiB", "512 bytes".
QString byteSizeText(qint64 bytes);

}  // namespace nv7
