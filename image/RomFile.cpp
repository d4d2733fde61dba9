#include "image/RomFile.h"

#include <QFile>
#include <QFileInfo>

namespace nv7 {

QStringList splitTextLines(const QByteArray& contents) {
    QStringList lines;
    int lineStart = 0;
    const int size = contents.size();
    for (int i = 0; i < size; ++i) {
        const char c = contents.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines << QString::fromLatin1(contents.constData() + lineStart, i - lineStart);
        if (c == '\r' && i + 1 < size && contents.at(i + 1) == '\n')
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < size)
        lines << QString::fromLatin1(contents.constData() + lineStart, size - lineStart);
    return lines;
}

bool readTextLines(const QString& path, QStringList& lines, QString& error) {
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        error = QStringLiteral("Cannot read %1: it is a directory").arg(path);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    lines = splitTextLines(contents);
    return true;
}

QString upperCaseExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

}  // namespace nv7
