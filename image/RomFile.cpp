#include "image/RomFile.h"

#include <QFile>
#include <QFileInfo>
#include <array>

#include "platform/RegularFile.h"

namespace nv7 {

namespace {

// Blank as the record readers test it (QChar::isSpace), on a Latin-1 character.
bool isBlankCharacter(char c) {
    return QChar(QLatin1Char(c)).isSpace();
}

}  // namespace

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

bool readTextLines(const QString& path, const TextLineSink& take, QString& error) {
    QFile file;
    if (!openRegularFile(file, path, kRomFileMaxBytes, error))
        return false;
    QByteArray line;
    line.reserve(kRomFileKeptLineLength + 1);
    bool lineOpen = false;  // characters have come since the last line end
    bool lineBlank = true;  // every character kept of the line is blank
    bool afterCr = false;   // an LF right after a CR ends no further line
    qint64 total = 0;
    std::array<char, 64 * 1024> chunk;
    for (;;) {
        const qint64 count = file.read(chunk.data(), static_cast<qint64>(chunk.size()));
        if (count < 0) {
            error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
            return false;
        }
        if (count == 0)
            break;
        // The file may have grown since it was measured.
        total += count;
        if (total > kRomFileMaxBytes) {
            error = QStringLiteral("Cannot read %1: it is larger than %2")
                        .arg(path, byteSizeText(kRomFileMaxBytes));
            return false;
        }
        for (qint64 i = 0; i < count; ++i) {
            const char c = chunk[static_cast<std::size_t>(i)];
            if (c == '\n' && afterCr) {
                afterCr = false;
                continue;
            }
            afterCr = c == '\r';
            if (c == '\r' || c == '\n') {
                if (!take(QString::fromLatin1(line)))
                    return true;
                line.resize(0);
                lineOpen = false;
                lineBlank = true;
            } else {
                lineOpen = true;
                const bool blank = isBlankCharacter(c);
                // Past the cut only a first character that is not blank, after blanks alone.
                if (line.size() < kRomFileKeptLineLength || (lineBlank && !blank)) {
                    line.append(c);
                    lineBlank = lineBlank && blank;
                }
            }
        }
    }
    if (lineOpen)
        take(QString::fromLatin1(line));
    return true;
}

QString upperCaseExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

}  // namespace nv7
