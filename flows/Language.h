#pragma once

#include <QString>
#include <optional>

namespace nv7 {

// The language of what a person reads. Japanese is the language the texts are
// written in; English comes from the translation embedded in the programs.
// The protocol log's lines are never translated: saved logs and the tools
// that read them compare them byte for byte.
enum class Language { Japanese, English };

// "ja" or "en", as --lang takes them; nothing for anything else.
std::optional<Language> LanguageFromName(const QString& name);

// The language of a locale setting as the environment gives it: the first
// non-empty of LC_ALL, LC_MESSAGES and LANG decides, as for any program's
// messages. English only when that locale's language is English; "C",
// "POSIX", an empty setting or any other language keeps Japanese.
Language LanguageOfLocale(const QString& lcAll, const QString& lcMessages, const QString& lang);

// LanguageOfLocale of this process's environment.
Language SystemLanguage();

// Installs the translation for language into the running application (once;
// Japanese installs nothing). False when the embedded English translation
// cannot be loaded, and the texts then stay Japanese.
bool InstallLanguage(Language language);

// The language installed by InstallLanguage; Japanese before it.
Language CurrentLanguage();

}  // namespace nv7
