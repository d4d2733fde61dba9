#include "image/HexRecords.h"

#include <vector>

namespace nv7 {

namespace {

// Intel HEX records longer than this are not handled at all.
constexpr std::uint32_t kIntelHexMaxCount = 128;

constexpr std::uint32_t kIntelData = 0x00;
constexpr std::uint32_t kIntelExtendedSegment = 0x02;
constexpr std::uint32_t kIntelExtendedLinear = 0x04;

// Records whose first address has these bits all set are dropped silently.
constexpr std::uint32_t kSkippedAddressBits = 0xFFF00;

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

std::uint32_t byteAt(const QString& line, int position) {
    return hexToInt(fieldAt(line, position, 2));
}

// Reads count byte fields from a 1-based position; returns their sum mod 256.
std::uint32_t readBytes(const QString& line, int position, std::uint32_t count,
                        std::vector<std::uint8_t>& into) {
    std::uint32_t sum = 0;
    into.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t value = byteAt(line, position + 2 * static_cast<int>(i));
        into[i] = static_cast<std::uint8_t>(value);
        sum += value;
    }
    return sum & 0xFF;
}

// Applies the window test to a good record; false when reading must stop.
bool placeData(const RomWindowBounds& window, std::uint32_t address,
               const std::vector<std::uint8_t>& data, RomImageStream& image,
               RecordParseResult& result) {
    switch (placeRecord(window, address)) {
        case RecordPlacement::Store:
            image.seek(static_cast<std::size_t>(address - window.start));
            image.write(data.data(), data.size());
            result.total += data.size();
            return true;
        case RecordPlacement::Skip:
            return true;
        case RecordPlacement::OutOfRange:
            result.ok = false;
            result.outOfRange = true;
            return false;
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

RecordParseResult parseIntelHexRecords(const QStringList& lines, RomImageStream& image,
                                       const RomWindowBounds& window) {
    RecordParseResult result;
    // Type 02 sets it to segment * 16, type 04 to the upper 16 address bits;
    // the later record wins, as Intel HEX defines.
    std::uint32_t base = 0;
    std::vector<std::uint8_t> data;
    for (const QString& line : lines) {
        // Position 1 holds the start character, which is not examined.
        const std::uint32_t count = byteAt(line, 2);
        const std::uint32_t offset = hexToInt(fieldAt(line, 4, 4));
        const std::uint32_t type = byteAt(line, 8);
        const std::uint32_t headerSum = (count + (offset >> 8) + (offset & 0xFF) + type) & 0xFF;
        if (count > kIntelHexMaxCount)
            continue;

        if (type == kIntelExtendedSegment || type == kIntelExtendedLinear) {
            const std::uint32_t value = hexToInt(fieldAt(line, 10, 4));
            const std::uint32_t checksum = byteAt(line, 14);
            if (((headerSum + (value >> 8) + (value & 0xFF) + checksum) & 0xFF) != 0) {
                result.ok = false;  // the base stays as it was
                continue;
            }
            base = type == kIntelExtendedSegment ? value * 16 : value << 16;
        } else if (type == kIntelData) {
            const std::uint32_t dataSum = readBytes(line, 10, count, data);
            const std::uint32_t checksum = byteAt(line, 10 + 2 * static_cast<int>(count));
            if (((headerSum + dataSum + checksum) & 0xFF) != 0) {
                result.ok = false;
                continue;
            }
            if (!placeData(window, offset + base, data, image, result))
                break;
        }
    }
    return result;
}

RecordParseResult parseMotorolaRecords(const QStringList& lines, RomImageStream& image,
                                       const RomWindowBounds& window) {
    RecordParseResult result;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> addressBytes;
    for (const QString& line : lines) {
        const QString kind = fieldAt(line, 1, 2);
        int addressLength;
        if (kind == QLatin1String("S2")) {
            addressLength = 3;
        } else if (kind == QLatin1String("S3")) {
            addressLength = 4;
        } else {
            continue;
        }
        const std::uint32_t count = byteAt(line, 3);
        const std::uint32_t addressSum = readBytes(line, 5, addressLength, addressBytes);
        std::uint32_t address = 0;
        for (std::uint8_t byte : addressBytes)
            address = (address << 8) | byte;

        const int dataPosition = 5 + 2 * addressLength;
        const std::uint32_t dataLength =
            count > static_cast<std::uint32_t>(addressLength) ? count - addressLength - 1 : 0;
        const std::uint32_t dataSum = readBytes(line, dataPosition, dataLength, data);
        const std::uint32_t checksum =
            byteAt(line, dataPosition + 2 * static_cast<int>(dataLength));
        // The checksum is the ones' complement of count, address and data.
        if (((count + addressSum + dataSum + checksum) & 0xFF) != 0xFF) {
            result.ok = false;
            continue;
        }
        if (!placeData(window, address, data, image, result))
            break;
    }
    return result;
}

}  // namespace nv7
