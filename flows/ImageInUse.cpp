/*
 * Describes the image the controller holds by file name, ROM version and checksum, taking the
 * version from the image's own bytes.
 */
#include "flows/ImageInUse.h"

#include <QByteArray>
#include <QFileInfo>
#include <algorithm>

#include "image/EmbeddedImage.h"

namespace nv7 {

QString ImageInUse::RecordName() const {
    return file.isEmpty() ? QStringLiteral("embedded") : file;
}

ImageInUse DescribeRomImage(TFlashWrRXCont& cont) {
    ImageInUse image;
    if (!cont.RomImageFile.isEmpty())
        image.file = QFileInfo(cont.RomImageFile).fileName();
    const std::vector<std::uint8_t>& bytes = cont.RomImage.bytes();
    // An image shorter than the end of the version field is cut at its own size, so nothing past
    // its bytes is read.
    const std::size_t head =
        std::min(bytes.size(), kImageRomVersionOffset + kImageRomVersionLength);
    image.version = ImageRomVersion(QByteArray::fromRawData(
        reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(head)));
    image.crc = cont.RomImageCrc();
    return image;
}

}  // namespace nv7
