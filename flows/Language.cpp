/*
 * Chooses between Japanese and English, from a name or from the locale environment, and loads the
 * English translation. Choosing changes nothing by itself: only InstallLanguage does, and it
 * records its success in the one variable that CurrentLanguage reads. The application object must
 * exist before English is installed.
 */
#include "flows/Language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace nv7 {

namespace {

Language installed = Language::Japanese;

}  // namespace

std::optional<Language> LanguageFromName(const QString& name) {
    if (name == QLatin1String("ja"))
        return Language::Japanese;
    if (name == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

Language LanguageOfLocale(const QString& lcAll, const QString& lcMessages, const QString& lang) {
    QString setting = lcAll;
    if (setting.isEmpty())
        setting = lcMessages;
    if (setting.isEmpty())
        setting = lang;
    // QLocale would take "C" for English; only a named language counts.
    const QString name = setting.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    // Encoding and modifier are already cut off here: "en_GB.UTF-8" arrives as "en_GB", and
    // "C.UTF-8" as "C", which gives Japanese.
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return Language::Japanese;
    return QLocale(name).language() == QLocale::English ? Language::English : Language::Japanese;
}

Language SystemLanguage() {
    return LanguageOfLocale(qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
                            qEnvironmentVariable("LANG"));
}

bool InstallLanguage(Language language) {
    if (language == Language::Japanese || installed == Language::English)
        return true;
    // Owned by the application: it must outlive every window that uses it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral(":/i18n/nv7update_en.qm")) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    // Set only after loading and installing both succeed, so a failed attempt still reports
    // Japanese and can be repeated.
    installed = Language::English;
    return true;
}

Language CurrentLanguage() {
    return installed;
}

}  // namespace nv7
