#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace nv7test {

// The span the update's CRC covers: the user area below the user boot program.
constexpr qsizetype kCrcSpan = 0xFFFFBFFF - 0xFFFC0000 + 1;

// A file's bytes; empty when it cannot be read.
QByteArray readFileBytes(const QString& path);

// One Intel HEX record line, checksum and CRLF included.
QByteArray hexRecord(int type, std::uint16_t address, const QByteArray& data);

// A firmware file of the first 4 KiB of the image at imagePath (its version
// text included) as Intel HEX at 0xFFFC0000: 16 blocks to write, so a run
// over the paced line takes seconds. Written as small.HEX into folder;
// image receives what the flash must then hold over kCrcSpan. Empty on a
// failure, which is also reported to the running test.
QString writeSmallImage(const QString& imagePath, const QString& folder, QByteArray* image);

}  // namespace nv7test
