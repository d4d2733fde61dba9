#include "image/HexRecords.h"

#include <QCoreApplication>
#include <array>
#include <vector>

namespace nv7 {

namespace {

constexpr std::uint32_t kIntelData = 0x00;
constexpr std::uint32_t kIntelExtendedSegment = 0x02;
constexpr std::uint32_t kIntelExtendedLinear = 0x04;

// Records whose first address has these bits all set are dropped silently.
constexpr std::uint32_t kSkippedAddressBits = 0xFFF00;

// What the operator reads in the log when a record is refused.
const char* const kNotHexText =
    QT_TRANSLATE_NOOP("HexRecords", "%1行目: 16進数でない文字があります");
const char* const kCutShortText =
    QT_TRANSLATE_NOOP("HexRecords", "%1行目: レコードが途中で切れています");
const char* const kTooLongText =
    QT_TRANSLATE_NOOP("HexRecords", "%1行目: %2バイトを超えるデータレコードは読み込めません");
const char* const kBadLengthText =
    QT_TRANSLATE_NOOP("HexRecords", "%1行目: レコードの長さが不正です");
const char* const kChecksumText =
    QT_TRANSLATE_NOOP("HexRecords", "%1行目: チェックサムが一致しません");
const char* const kOutOfRangeText =
    QT_TRANSLATE_NOOP("HexRecords", "%1行目: データが、範囲外です！！");

int digitValue(QChar character) {
    const unsigned code = character.unicode() & 0xFF;
    if (code >= '0' && code <= '9')
        return static_cast<int>(code - '0');
    if (code >= 'a' && code <= 'f')
        return static_cast<int>(code - 'a' + 10);
    if (code >= 'A' && code <= 'F')
        return static_cast<int>(code - 'A' + 10);
    return 0;
}

// The value of each hexadecimal digit among the ASCII characters, -1 for
// every other one: a table, since the loaders decode every character of a
// file through it.
constexpr std::array<std::int8_t, 128> kDigitValues = [] {
    std::array<std::int8_t, 128> values{};
    for (int code = 0; code < 128; ++code) {
        if (code >= '0' && code <= '9')
            values[code] = static_cast<std::int8_t>(code - '0');
        else if (code >= 'a' && code <= 'f')
            values[code] = static_cast<std::int8_t>(code - 'a' + 10);
        else if (code >= 'A' && code <= 'F')
            values[code] = static_cast<std::int8_t>(code - 'A' + 10);
        else
            values[code] = -1;
    }
    return values;
}();

// A strict digit: the whole character, not just its low 8 bits.
int strictDigitValue(QChar character) {
    const char16_t code = character.unicode();
    return code < kDigitValues.size() ? kDigitValues[code] : -1;
}

enum class Decode { Ok, CutShort, NotHex };

// Decodes count byte fields from a 0-based index into `into`; a missing or
// non-hexadecimal character refuses the whole run.
Decode decodeBytes(const QString& line, int from, int count, std::vector<std::uint8_t>& into) {
    into.resize(static_cast<std::size_t>(count));
    const QChar* characters = line.constData();
    const qsizetype size = line.size();
    for (int i = 0; i < count; ++i) {
        const int at = from + 2 * i;
        if (at + 1 >= size)
            return Decode::CutShort;
        const int high = strictDigitValue(characters[at]);
        const int low = strictDigitValue(characters[at + 1]);
        if (high < 0 || low < 0)
            return Decode::NotHex;
        into[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Decode::Ok;
}

std::uint32_t byteSum(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t sum = 0;
    for (std::uint8_t byte : bytes)
        sum += byte;
    return sum & 0xFF;
}

bool isBlank(const QString& line) {
    for (QChar c : line) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

QString faultText(const char* text, int lineNumber) {
    return QCoreApplication::translate("HexRecords", text).arg(lineNumber);
}

// Records the first fault; false, so that the reading stops.
bool fail(RecordParseResult& result, const QString& why) {
    result.ok = false;
    result.fault = why;
    return false;
}

bool failDecode(RecordParseResult& result, Decode decode, int lineNumber) {
    return fail(result,
                faultText(decode == Decode::NotHex ? kNotHexText : kCutShortText, lineNumber));
}

// Applies the window test to a good record; false when reading must stop.
bool placeData(const RomWindowBounds& window, std::uint32_t address, const std::uint8_t* data,
               std::size_t count, RomImageStream& image, RecordParseResult& result,
               int lineNumber) {
    switch (placeRecord(window, address)) {
        case RecordPlacement::Store:
            // An empty record stores nothing; seeking for it would stretch
            // the image to its address.
            if (count > 0) {
                image.seek(static_cast<std::size_t>(address - window.start));
                image.write(data, count);
                result.total += count;
            }
            return true;
        case RecordPlacement::Skip:
            return true;
        case RecordPlacement::OutOfRange:
            result.outOfRange = true;
            return fail(result, faultText(kOutOfRangeText, lineNumber));
    }
    return false;
}

}  // namespace

std::uint32_t hexToInt(const QString& text) {
    std::uint32_t value = 0;
    std::uint32_t weight = 1;
    for (int i = text.size() - 1; i >= 0; --i) {
        value += static_cast<std::uint32_t>(digitValue(text.at(i))) * weight;
        weight *= 16;
    }
    return value;
}

QString fieldAt(const QString& line, int position, int length) {
    if (position < 1 || position > line.size())
        return QString();
    return line.mid(position - 1, length);
}

RecordPlacement placeRecord(const RomWindowBounds& window, std::uint32_t address) {
    if (window.start <= address && address <= window.end)
        return RecordPlacement::Store;
    if ((address & kSkippedAddressBits) == kSkippedAddressBits)
        return RecordPlacement::Skip;
    return RecordPlacement::OutOfRange;
}

bool IntelHexRecordReader::takeLine(const QString& line) {
    ++lineNumber_;
    if (!result_.ok)
        return false;
    if (isBlank(line))
        return true;
    // Position 0 holds the start character, which is not examined. The header
    // is count, two address bytes and type; the checksum follows the data.
    std::vector<std::uint8_t>& record = record_;
    Decode decode = decodeBytes(line, 1, 4, record);
    if (decode != Decode::Ok)
        return failDecode(result_, decode, lineNumber_);
    const std::uint32_t count = record[0];
    const std::uint32_t offset = (static_cast<std::uint32_t>(record[1]) << 8) | record[2];
    const std::uint32_t type = record[3];
    decode = decodeBytes(line, 1, static_cast<int>(count) + 5, record);
    if (decode != Decode::Ok)
        return failDecode(result_, decode, lineNumber_);
    const std::uint8_t* data = record.data() + 4;

    if (type == kIntelData) {
        if (count > kIntelHexMaxDataBytes) {
            return fail(result_, faultText(kTooLongText, lineNumber_).arg(kIntelHexMaxDataBytes));
        }
    } else if (type == kIntelExtendedSegment || type == kIntelExtendedLinear) {
        if (count != 2)
            return fail(result_, faultText(kBadLengthText, lineNumber_));
    } else {
        return true;  // no data and no address: ignored
    }
    if (byteSum(record) != 0)
        return fail(result_, faultText(kChecksumText, lineNumber_));
    if (type == kIntelData) {
        return placeData(window_, offset + base_, data, count, image_, result_, lineNumber_);
    }
    const std::uint32_t value = (static_cast<std::uint32_t>(data[0]) << 8) | data[1];
    base_ = type == kIntelExtendedSegment ? value * 16 : value << 16;
    return true;
}

bool MotorolaRecordReader::takeLine(const QString& line) {
    ++lineNumber_;
    if (!result_.ok)
        return false;
    int addressLength;
    if (line.startsWith(QLatin1String("S2"))) {
        addressLength = 3;
    } else if (line.startsWith(QLatin1String("S3"))) {
        addressLength = 4;
    } else {
        return true;
    }
    // The count covers address, data and checksum.
    std::vector<std::uint8_t>& record = record_;
    Decode decode = decodeBytes(line, 2, 1, record);
    if (decode != Decode::Ok)
        return failDecode(result_, decode, lineNumber_);
    const int count = record[0];
    if (count < addressLength + 1)
        return fail(result_, faultText(kBadLengthText, lineNumber_));
    decode = decodeBytes(line, 2, count + 1, record);
    if (decode != Decode::Ok)
        return failDecode(result_, decode, lineNumber_);
    // The checksum is the ones' complement of count, address and data.
    if (byteSum(record) != 0xFF)
        return fail(result_, faultText(kChecksumText, lineNumber_));
    std::uint32_t address = 0;
    for (int i = 1; i <= addressLength; ++i)
        address = (address << 8) | record[static_cast<std::size_t>(i)];
    const std::size_t dataLength = static_cast<std::size_t>(count - addressLength - 1);
    return placeData(window_, address, record.data() + 1 + addressLength, dataLength, image_,
                     result_, lineNumber_);
}

}  // namespace nv7
