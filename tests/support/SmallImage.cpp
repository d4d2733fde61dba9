#include "support/SmallImage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace nv7test {

QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray hexRecord(int type, std::uint16_t address, const QByteArray& data) {
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes.append(data);
    unsigned sum = 0;
    for (char c : bytes)
        sum += static_cast<std::uint8_t>(c);
    bytes.append(char((0x100 - (sum & 0xFF)) & 0xFF));
    return ":" + bytes.toHex().toUpper() + "\r\n";
}

QString writeSmallImage(const QString& imagePath, const QString& folder, QByteArray* image) {
    const QByteArray head = readFileBytes(imagePath).left(4096);
    if (head.size() != 4096) {
        ADD_FAILURE() << "cannot read 4 KiB of " << imagePath.toStdString();
        return QString();
    }
    *image = head + QByteArray(kCrcSpan - head.size(), char(0xFF));
    QByteArray text = hexRecord(4, 0, QByteArray::fromHex("FFFC"));
    for (int offset = 0; offset < head.size(); offset += 32)
        text += hexRecord(0, static_cast<std::uint16_t>(offset), head.mid(offset, 32));
    text += hexRecord(1, 0, {});
    const QString path = QDir(folder).filePath(QStringLiteral("small.HEX"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return QString();
    }
    return path;
}

}  // namespace nv7test
