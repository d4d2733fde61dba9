#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "image/RomImageStream.h"

namespace nv7 {

// Value of a run of hexadecimal digits, read from the last character to the
// first with weights 1, 16, 256 ... Characters that are no hexadecimal digit
// add nothing but still take their weight; only the low 8 bits of each
// character count. Empty text is 0. Wraps modulo 2^32.
std::uint32_t hexToInt(const QString& text);

// The field of length characters at a 1-based position; empty or cut short
// where the line ends.
QString fieldAt(const QString& line, int position, int length);

// The ROM window the records are placed in (inclusive bounds).
struct RomWindowBounds {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

enum class RecordPlacement {
    Store,       // inside the window: stored at address - start
    Skip,        // outside, but bits 8 to 19 all set: dropped silently
    OutOfRange,  // outside: the load fails at once
};

// The window test, on a record's first address alone: a record that starts
// inside the window is stored whole, even when it runs past the end.
RecordPlacement placeRecord(const RomWindowBounds& window, std::uint32_t address);

// What a parser did to the image.
struct RecordParseResult {
    bool ok = true;           // no bad checksum and no record out of range
    bool outOfRange = false;  // reading stopped at a record outside the window
    std::uint64_t total = 0;  // data bytes written into the image
};

// Lays Intel HEX records (types 00, 02 and 04) over the image as it is.
// Records with a byte count above 128 and every other type are ignored
// unchecked. A bad checksum fails the load but reading goes on.
RecordParseResult parseIntelHexRecords(const QStringList& lines, RomImageStream& image,
                                       const RomWindowBounds& window);

// Lays S2 and S3 records over the image as it is (the caller blanks it
// first); every other line is ignored. A bad checksum fails the load but
// reading goes on.
RecordParseResult parseMotorolaRecords(const QStringList& lines, RomImageStream& image,
                                       const RomWindowBounds& window);

}  // namespace nv7
