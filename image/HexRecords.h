#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "image/RomImageStream.h"

namespace nv7 {

// Value of a run of hexadecimal digits, read from the last character to the
// first with weights 1, 16, 256 ... Characters that are no hexadecimal digit
// add nothing but still take their weight; only the low 8 bits of each
// character count. Empty text is 0. Wraps modulo 2^32. The controller's
// HexToInt; the record readers do not use it, since they refuse a field that
// is not all hexadecimal digits instead of reading it as 0.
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
    bool ok = true;           // no fault in any record read
    bool outOfRange = false;  // reading stopped at a record outside the window
    std::uint64_t total = 0;  // data bytes written into the image
    QString fault;            // the line and what is wrong with it; empty while ok
};

// Lays Intel HEX records (types 00, 02 and 04) into an image, a line at a
// time, so that a file is never held whole. Every field must be complete and
// hexadecimal, and a data record must fit the loader whole; records of the
// other types are checked for that much and otherwise ignored. The first
// fault ends the reading: the caller throws the image away.
class IntelHexRecordReader {
  public:
    IntelHexRecordReader(RomImageStream& image, const RomWindowBounds& window)
        : image_(image), window_(window) {}
    // False once the load has failed and reading must stop.
    bool takeLine(const QString& line);
    const RecordParseResult& result() const { return result_; }

  private:
    RomImageStream& image_;
    RomWindowBounds window_;
    RecordParseResult result_;
    int lineNumber_ = 0;
    std::vector<std::uint8_t> record_;  // the decoded line, kept to spare an allocation a line
    // Type 02 sets it to segment * 16, type 04 to the upper 16 address bits;
    // the later record wins, as Intel HEX defines.
    std::uint32_t base_ = 0;
};

// Lays S2 and S3 records into an image (the caller blanks it first), a line
// at a time; every other line is ignored. The checks and the end at the
// first fault are those of the Intel HEX reader.
class MotorolaRecordReader {
  public:
    MotorolaRecordReader(RomImageStream& image, const RomWindowBounds& window)
        : image_(image), window_(window) {}
    bool takeLine(const QString& line);
    const RecordParseResult& result() const { return result_; }

  private:
    RomImageStream& image_;
    RomWindowBounds window_;
    RecordParseResult result_;
    int lineNumber_ = 0;
    std::vector<std::uint8_t> record_;  // the decoded line, kept to spare an allocation a line
};

// The largest data record the Intel HEX reader takes.
constexpr std::uint32_t kIntelHexMaxDataBytes = 128;

}  // namespace nv7
