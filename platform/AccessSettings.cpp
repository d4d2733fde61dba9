#include "platform/AccessSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace nv7 {

namespace {

bool isPrintableAscii(const QByteArray& value) {
    for (char c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            return false;
        }
    }
    return true;
}

QByteArray unquote(QByteArray value) {
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
        return value.mid(1, value.size() - 2);
    }
    return value;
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
        appendProblem(problem, QStringLiteral("%1 is missing").arg(QLatin1String(key)));
        return std::nullopt;
    }
    if (value->size() != length || !isPrintableAscii(*value)) {
        appendProblem(problem, QStringLiteral("%1 must be %2 printable ASCII characters")
                                   .arg(QLatin1String(key))
                                   .arg(length));
        return std::nullopt;
    }
    return AccessCode(*value);
}

}  // namespace

AccessSettings parseAccessSettings(const QByteArray& text, const QString& source) {
    std::optional<QByteArray> programModeCode, idCode1, idCode2;
    bool inAccessGroup = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inAccessGroup = line == "[access]";
            continue;
        }
        const int equals = line.indexOf('=');
        if (!inAccessGroup || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = unquote(line.mid(equals + 1));
        if (key == "ProgramModeCode")
            programModeCode = value;
        if (key == "IdCode1")
            idCode1 = value;
        if (key == "IdCode2")
            idCode2 = value;
    }
    AccessSettings settings;
    settings.source = source;
    settings.ProgramModeCode =
        checkCode(programModeCode, "ProgramModeCode", kProgramModeCodeLength, settings.problem);
    settings.IdCode1 = checkCode(idCode1, "IdCode1", kIdCodeLength, settings.problem);
    settings.IdCode2 = checkCode(idCode2, "IdCode2", kIdCodeLength, settings.problem);
    if (!settings.problem.isEmpty()) {
        settings.problem = QStringLiteral("%1: %2").arg(source, settings.problem);
    }
    return settings;
}

AccessSettings loadAccessSettingsFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        AccessSettings settings;
        settings.problem =
            QStringLiteral("access settings %1 cannot be read: %2").arg(path, file.errorString());
        return settings;
    }
    return parseAccessSettings(file.readAll(), path);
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
        if (QFileInfo::exists(path))
            return loadAccessSettingsFile(path);
    }
    AccessSettings settings;
    settings.problem = QStringLiteral("no access settings file; looked for %1")
                           .arg(paths.join(QStringLiteral(", ")));
    return settings;
}

}  // namespace nv7
