// The access-settings reader, fed any file contents.
//
// Checked beyond "no crash":
// - every code it takes has its exact length (9, 16, 16) and is printable
//   ASCII;
// - the settings are complete exactly when there is no problem, and the
//   problem names each missing key once, in one of the reader's own texts
//   and nothing else, so no value can reach it;
// - codes written back in the documented form are read back the same.

#include <algorithm>

#include "FuzzSupport.h"
#include "platform/AccessSettings.h"

namespace {

using nv7::AccessCode;
using nv7::AccessSettings;

struct KeyOf {
    const char* name;
    int length;
    std::optional<AccessCode> AccessSettings::*code;
};

const KeyOf kKeys[] = {
    {"ProgramModeCode", nv7::kProgramModeCodeLength, &AccessSettings::ProgramModeCode},
    {"IdCode1", nv7::kIdCodeLength, &AccessSettings::IdCode1},
    {"IdCode2", nv7::kIdCodeLength, &AccessSettings::IdCode2},
};

bool printableAscii(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
}

// The reader's texts for a key that is missing.
QStringList problemTexts(const KeyOf& key) {
    const QString name = QLatin1String(key.name);
    return {
        name + QStringLiteral(" がありません"),
        name + QStringLiteral(" は %1 文字の印字可能な ASCII 文字にしてください").arg(key.length),
        name + QStringLiteral(" が複数回指定されています")};
}

void checkSettings(const AccessSettings& settings, const QString& source) {
    FUZZ_CHECK(settings.source == source);
    QStringList expectedKeys;
    for (const KeyOf& key : kKeys) {
        const std::optional<AccessCode>& code = settings.*key.code;
        if (code) {
            FUZZ_CHECK(code->bytes().size() == key.length);
            FUZZ_CHECK(printableAscii(code->bytes()));
        } else {
            expectedKeys << QLatin1String(key.name);
        }
    }
    FUZZ_CHECK(settings.complete() == settings.problem.isEmpty());
    if (settings.problem.isEmpty())
        return;
    const QString prefix = source + QStringLiteral(": ");
    FUZZ_CHECK(settings.problem.startsWith(prefix));
    const QStringList lines = settings.problem.mid(prefix.size()).split(QLatin1Char('\n'));
    FUZZ_CHECK(lines.size() == expectedKeys.size());
    int line = 0;
    for (const KeyOf& key : kKeys) {
        if (settings.*key.code)
            continue;
        FUZZ_CHECK(problemTexts(key).contains(lines[line]));
        ++line;
    }
}

// The codes in the form the example file documents, quoted to keep every
// character; a code with a double quote of its own is written bare.
QByteArray writtenBack(const AccessSettings& settings) {
    QByteArray text = "; written back\n[access]\n";
    for (const KeyOf& key : kKeys) {
        const std::optional<AccessCode>& code = settings.*key.code;
        if (!code)
            continue;
        const QByteArray& value = code->bytes();
        const bool bare = value.contains('"');
        text += QByteArray(key.name) + " = " + (bare ? value : '"' + value + '"') + "\n";
    }
    return text;
}

bool readsBack(const QByteArray& value) {
    // A bare value loses blanks at its ends and what follows a blank and ';';
    // one that starts with a double quote may read as a quoted one.
    return !value.contains('"') || (value.trimmed() == value && !value.contains(" ;") &&
                                    !value.startsWith(';') && !value.startsWith('"'));
}

void checkWrittenBack(const AccessSettings& settings) {
    const AccessSettings again =
        nv7::parseAccessSettings(writtenBack(settings), QStringLiteral("back"));
    for (const KeyOf& key : kKeys) {
        const std::optional<AccessCode>& code = settings.*key.code;
        if (!code || !readsBack(code->bytes()))
            continue;
        const std::optional<AccessCode>& read = again.*key.code;
        FUZZ_CHECK(read && read->bytes() == code->bytes());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QString source = QStringLiteral("fuzz.ini");
    const AccessSettings settings = nv7::parseAccessSettings(text, source);
    checkSettings(settings, source);
    checkWrittenBack(settings);
    return 0;
}
