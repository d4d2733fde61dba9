#include "image/EmbeddedImage.h"

#include <QFile>

namespace nv7 {

bool readEmbeddedImage(QByteArray& bytes, QString& error) {
    QFile resource(kEmbeddedImageResource);
    if (!resource.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("内蔵ファームウェアイメージ %1 がありません")
                    .arg(kEmbeddedImageResource);
        return false;
    }
    QByteArray contents = resource.readAll();
    if (static_cast<std::size_t>(contents.size()) != kEmbeddedImageSize) {
        error = QStringLiteral("内蔵ファームウェアイメージが %1 バイトです（%2 バイトのはず）")
                    .arg(contents.size())
                    .arg(kEmbeddedImageSize);
        return false;
    }
    bytes = std::move(contents);
    return true;
}

}  // namespace nv7
