#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace nv7 {

// The firmware that travels inside the program: a raw image of the user
// area 0xFFFC0000..0xFFFFFFFF, resource type "HEXDATA", name "HexData1".
// Only programs that link the nv7resources library carry it.
inline const QString kEmbeddedImageResource = QStringLiteral(":/HEXDATA/HexData1");
constexpr std::size_t kEmbeddedImageSize = 262144;

// Reads the embedded image; false, with a reason, when the program carries
// none or it has not the expected size.
bool readEmbeddedImage(QByteArray& bytes, QString& error);

// The firmware keeps its ROM version, the nine characters that the R/W's
// version query reports, at this offset of the image.
constexpr std::size_t kImageRomVersionOffset = 0x200;
constexpr std::size_t kImageRomVersionLength = 9;

// That version, blanks trimmed; empty when the image holds no printable text
// there (a firmware built without it).
QString ImageRomVersion(const QByteArray& image);

// The check value the R/W's user boot program reports for a raw image at
// 0xFFFC0000: CRC-16/X-25 up to 0xFFFFBFFF, missing bytes counted as 0xFF.
std::uint16_t ImageCheckValue(const QByteArray& image);

// "ABCD": a check value as the log shows it.
QString CheckValueText(std::uint16_t crc);

}  // namespace nv7
