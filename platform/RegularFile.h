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

// Writes bytes to path as a whole. A regular file, or a new one, is written
// beside its place and renamed over it, so a reader finds the old content or
// the new, never half of it; a symbolic link is followed to the file it names.
// A character device or a FIFO is written in place and never renamed over:
// renaming would put a plain file where the device was (as root, in place of
// /dev/null). A directory, a block device, a socket and a FIFO without a
// reader are refused. False, with a reason naming the file, when refused or
// not written; a write that makes no progress for kWriteStallMs gives up.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString& error);

// Opens path for a file that is written as it goes (a trace): a regular file,
// or a new one, is emptied first; a character device or a FIFO with a reader
// is written in place, never truncated or replaced; anything else is refused.
// The descriptor, or -1 with a reason naming the file. A trace waits for a
// slow reader (WriterWaits::Yes); a capture must never hold the update up,
// so its writes to a FIFO or a device return at once (WriterWaits::No).
enum class WriterWaits { Yes, No };
int openGrowingFile(const QString& path, QString& error, WriterWaits waits = WriterWaits::Yes);

// Writes what fd takes now, never waiting: the count taken, 0 when a pipe's
// reader is behind, or -1 with the system's reason (a reader that has gone,
// a full disk, an I/O error).
qint64 writeWithoutWaiting(int fd, const char* data, qint64 size, QString& reason);
// Waits up to ms for fd to take more; false when it did not.
bool waitUntilWritable(int fd, int ms);
void closeDescriptor(int fd);

// Appends one record to a file of records that other processes (one per
// port) may append to at the same time: a regular file, or a new one, opened
// for appending and locked while written; a character device or a FIFO with
// a reader is written in place. The path is opened without waiting and judged
// by what was opened. head goes first when the file is empty. What is added
// goes out in one write and reaches the disk (fsync) before this returns, so
// a crash or a power cut leaves whole lines. A write that fails part way (a
// full disk) is taken back, so the file ends with its last whole line; a file
// that ends in a cut line all the same gets the record on a line of its own,
// and note (when given) says so. False, with a reason naming the file and
// what became of it, when refused or not written.
bool appendRecord(const QString& path, const QByteArray& head, const QByteArray& line,
                  QString& error, QString* note = nullptr);

constexpr int kWriteStallMs = 5000;

// The bound in words, for messages: "64 MiB", "1 MiB", "512 bytes".
QString byteSizeText(qint64 bytes);

}  // namespace nv7
