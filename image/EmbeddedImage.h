#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

namespace nv7 {

// The firmware that travels inside the program: a raw image of the user
// area 0xFFFC0000..0xFFFFFFFF, resource type "HEXDATA", name "HexData1".
// Only programs that link the nv7resources library carry it.
inline const QString kEmbeddedImageResource = QStringLiteral(":/HEXDATA/HexData1");
constexpr std::size_t kEmbeddedImageSize = 262144;

// Reads the embedded image; false, with a reason, when the program carries
// none or it has not the expected size.
bool readEmbeddedImage(QByteArray& bytes, QString& error);

}  // namespace nv7
