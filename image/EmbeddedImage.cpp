#include "image/EmbeddedImage.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>

#include "image/RomCrc.h"

namespace nv7 {

bool readEmbeddedImage(QByteArray& bytes, QString& error) {
    QFile resource(kEmbeddedImageResource);
    if (!resource.open(QIODevice::ReadOnly)) {
        error = QCoreApplication::translate("EmbeddedImage",
                                            "内蔵ファームウェアイメージ %1 がありません")
                    .arg(kEmbeddedImageResource);
        return false;
    }
    QByteArray contents = resource.readAll();
    if (static_cast<std::size_t>(contents.size()) != kEmbeddedImageSize) {
        error =
            QCoreApplication::translate(
                "EmbeddedImage", "内蔵ファームウェアイメージが %1 バイトです（%2 バイトのはず）")
                .arg(contents.size())
                .arg(kEmbeddedImageSize);
        return false;
    }
    bytes = std::move(contents);
    return true;
}

QString ImageRomVersion(const QByteArray& image) {
    const QByteArray field = image.mid(kImageRomVersionOffset, kImageRomVersionLength);
    if (field.size() != static_cast<qsizetype>(kImageRomVersionLength))
        return QString();
    const bool printable =
        std::all_of(field.begin(), field.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    return printable ? QString::fromLatin1(field).trimmed() : QString();
}

std::uint16_t ImageCheckValue(const QByteArray& image) {
    constexpr std::size_t span = 0xFFFFBFFFu - 0xFFFC0000u + 1;
    const std::size_t stored = std::min(span, static_cast<std::size_t>(image.size()));
    std::uint16_t crc =
        crc16Update(0xFFFF, reinterpret_cast<const std::uint8_t*>(image.constData()), stored);
    crc = crc16UpdateRepeated(crc, 0xFF, span - stored);
    return static_cast<std::uint16_t>(~crc);
}

QString CheckValueText(std::uint16_t crc) {
    return QStringLiteral("%1").arg(crc, 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace nv7
