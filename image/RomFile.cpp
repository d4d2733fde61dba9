#include "image/RomFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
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
            error = QCoreApplication::translate("RomFile", "%1 を読み込めません: %2")
                        .arg(path, file.errorString());
            return false;
        }
        if (count == 0)
            break;
        // The file may have grown since it was measured.
        total += count;
        if (total > kRomFileMaxBytes) {
            error =
                QCoreApplication::translate("RomFile", "%1 を読み込めません: %2 を超える大きさです")
                    .arg(path, byteSizeText(kRomFileMaxBytes));
            return false;
        }
        const char* at = chunk.data();
        const char* const end = at + count;
        while (at < end) {
            const char c = *at;
            if (c == '\n' && afterCr) {
                afterCr = false;
                ++at;
                continue;
            }
            afterCr = c == '\r';
            if (c == '\r' || c == '\n') {
                if (!take(QString::fromLatin1(line)))
                    return true;
                line.resize(0);
                lineOpen = false;
                lineBlank = true;
                ++at;
                continue;
            }
            // The rest of the line in this chunk goes in at once, up to the
            // length that is kept.
            const char* runEnd = at;
            while (runEnd < end && *runEnd != '\r' && *runEnd != '\n')
                ++runEnd;
            lineOpen = true;
            const qsizetype room = kRomFileKeptLineLength - line.size();
            const qsizetype kept = room > 0 ? std::min<qsizetype>(room, runEnd - at) : 0;
            for (qsizetype i = 0; i < kept && lineBlank; ++i)
                lineBlank = isBlankCharacter(at[i]);
            line.append(at, kept);
            // Past the cut only a first character that is not blank, after blanks alone.
            for (const char* rest = at + kept; lineBlank && rest < runEnd; ++rest) {
                if (!isBlankCharacter(*rest)) {
                    line.append(*rest);
                    lineBlank = false;
                }
            }
            at = runEnd;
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
