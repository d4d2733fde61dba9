#include "image/EmbeddedImage.h"

#include <QFile>

namespace nv7 {

bool readEmbeddedImage(QByteArray& bytes, QString& error) {
    QFile resource(kEmbeddedImageResource);
    if (!resource.open(QIODevice::ReadOnly)) {
        error =
            QStringLiteral("The embedded firmware image %1 is missing").arg(kEmbeddedImageResource);
        return false;
    }
    QByteArray contents = resource.readAll();
    if (static_cast<std::size_t>(contents.size()) != kEmbeddedImageSize) {
        error = QStringLiteral("The embedded firmware image holds %1 bytes, not %2")
                    .arg(contents.size())
                    .arg(kEmbeddedImageSize);
        return false;
    }
    bytes = std::move(contents);
    return true;
}

}  // namespace nv7
