/*
 * Turns the text of an access file into optional codes plus a message saying why any of them is
 * absent. Loading walks the candidate paths, reads the first existing file under a size bound and
 * hands its bytes to the parser. The parser first gathers raw values for known keys and only
 * afterwards checks them, since a repeat shows only once the whole text is read. Failures are not
 * thrown: they end up in the problem text, which names keys but does not quote their values.
 */
#include "platform/AccessSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/RegularFile.h"

namespace nv7 {

namespace {

// An empty value passes, so the length test in checkCode is what turns it away. A blank (0x20) is
// allowed, a tab is not.
bool isPrintableAscii(const QByteArray& value) {
    for (char c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            return false;
        }
    }
    return true;
}

bool isBlankCharacter(char c) {
    return c == ' ' || c == '\t';
}

// Text up to a ';' that starts a comment: at the start or after a blank, so
// that a code may still hold a ';' of its own.
QByteArray withoutComment(const QByteArray& text) {
    for (int i = 0; i < text.size(); ++i) {
        // In "ab;c ;d" the ';' at index 2 follows 'b' and stays; the one at index 5 follows a
        // blank, so "ab;c " is returned and the caller trims its end.
        if (text.at(i) == ';' && (i == 0 || isBlankCharacter(text.at(i - 1))))
            return text.left(i);
    }
    return text;
}

// The value of a key: in double quotes, which keep blanks at its ends and any
// ';', followed by nothing or a comment; otherwise the text before a comment,
// without blanks at its ends.
QByteArray valueOf(const QByteArray& text) {
    const QByteArray value = text.trimmed();
    if (value.startsWith('"')) {
        const int close = value.indexOf('"', 1);
        // For "ab;c" ; note, quotes included, the closing quote is at index 5 and the rest starts
        // with ';', so the result is ab;c. With no closing quote, or other text after it, the
        // value is taken as unquoted and its quotes count towards the length.
        if (close > 0) {
            const QByteArray rest = value.mid(close + 1).trimmed();
            if (rest.isEmpty() || rest.startsWith(';'))
                return value.mid(1, close - 1);
        }
    }
    return withoutComment(value).trimmed();
}

void appendProblem(QString& problem, const QString& text) {
    if (!problem.isEmpty())
        problem += QLatin1Char('\n');
    problem += text;
}

// Takes a value of exactly `length` printable ASCII characters, or notes why not.
std::optional<AccessCode> checkCode(const std::optional<QByteArray>& value, const char* key,
                                    int length, QString& problem) {
    if (!value) {
        appendProblem(problem, QCoreApplication::translate("AccessSettings", "%1 がありません")
                                   .arg(QLatin1String(key)));
        return std::nullopt;
    }
    // The size is in bytes, as is the required length.
    if (value->size() != length || !isPrintableAscii(*value)) {
        appendProblem(problem,
                      QCoreApplication::translate(
                          "AccessSettings", "%1 は %2 文字の印字可能な ASCII 文字にしてください")
                          .arg(QLatin1String(key))
                          .arg(length));
        return std::nullopt;
    }
    return AccessCode(*value);
}

}  // namespace

AccessSettings parseAccessSettings(const QByteArray& text, const QString& source) {
    struct Key {
        const char* name;
        std::optional<QByteArray> value;
        // Kept apart from value, which a second occurrence overwrites.
        bool repeated = false;
    };
    // The order must match codes and lengths below, which share the index.
    Key keys[] = {{"ProgramModeCode", {}}, {"IdCode1", {}}, {"IdCode2", {}}};
    // Editors on other systems often start a UTF-8 file with a byte-order mark.
    const QByteArray body = text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text;
    bool inAccessGroup = false;
    for (const QByteArray& rawLine : body.split('\n')) {
        // Trimming also removes the CR of a CRLF line end.
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Case and inner blanks matter, so "[Access]" does not match, while "[access] ; note"
            // does. Any other header ends the group until the next match.
            inAccessGroup = withoutComment(line).trimmed() == "[access]";
            continue;
        }
        // The first '=' splits the line, so a value may itself contain '='.
        const int equals = line.indexOf('=');
        if (!inAccessGroup || equals < 0)
            continue;
        const QByteArray name = line.left(equals).trimmed();
        for (Key& key : keys) {
            if (name != key.name)
                continue;
            // Which of two values was meant cannot be known; neither is taken.
            key.repeated = key.repeated || key.value.has_value();
            // An empty value is still a value: "IdCode1=" followed by a filled IdCode1 counts as a
            // repeat.
            key.value = valueOf(line.mid(equals + 1));
        }
    }
    AccessSettings settings;
    settings.source = source;
    std::optional<AccessCode>* codes[] = {&settings.ProgramModeCode, &settings.IdCode1,
                                          &settings.IdCode2};
    const int lengths[] = {kProgramModeCodeLength, kIdCodeLength, kIdCodeLength};
    for (int i = 0; i < 3; ++i) {
        // Skipping checkCode leaves the code unset and avoids a second message for the same key.
        if (keys[i].repeated) {
            appendProblem(settings.problem, QCoreApplication::translate(
                                                "AccessSettings", "%1 が複数回指定されています")
                                                .arg(QLatin1String(keys[i].name)));
            continue;
        }
        *codes[i] = checkCode(keys[i].value, keys[i].name, lengths[i], settings.problem);
    }
    // The source goes in front once, after all keys are checked, however many problem lines there
    // are.
    if (!settings.problem.isEmpty()) {
        settings.problem = QStringLiteral("%1: %2").arg(source, settings.problem);
    }
    return settings;
}

AccessSettings loadAccessSettingsFile(const QString& path) {
    QFile file;
    QString error;
    QByteArray text;
    if (openRegularFile(file, path, kAccessSettingsMaxBytes, error)) {
        // One byte over the bound tells a file that grew after it was measured.
        text = file.read(kAccessSettingsMaxBytes + 1);
        if (file.error() != QFileDevice::NoError)
            error = QCoreApplication::translate("AccessSettings", "%1 を読み込めません: %2")
                        .arg(path, file.errorString());
        else if (text.size() > kAccessSettingsMaxBytes)
            error = QCoreApplication::translate("AccessSettings",
                                                "%1 を読み込めません: %2 を超える大きさです")
                        .arg(path, byteSizeText(kAccessSettingsMaxBytes));
    }
    // Bytes read before a failure are not parsed, and source stays empty.
    if (!error.isEmpty()) {
        AccessSettings settings;
        settings.problem =
            QCoreApplication::translate("AccessSettings", "アクセス設定を読み込めません: %1")
                .arg(error);
        return settings;
    }
    return parseAccessSettings(text, path);
}

QStringList accessSettingsSearchPaths() {
    QStringList paths;
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        paths << dir + QStringLiteral("/nv7update/access.ini");
    }
    return paths;
}

AccessSettings loadAccessSettings() {
    const QStringList paths = accessSettingsSearchPaths();
    for (const QString& path : paths) {
        // The first existing file decides, even when it is unreadable or malformed; later paths
        // are not tried as a fallback.
        if (QFileInfo::exists(path))
            return loadAccessSettingsFile(path);
    }
    AccessSettings settings;
    settings.problem = QCoreApplication::translate(
                           "AccessSettings", "アクセス設定ファイルがありません。探した場所: %1")
                           .arg(paths.join(QStringLiteral(", ")));
    return settings;
}

}  // namespace nv7
