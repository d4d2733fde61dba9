// The language of the texts: the locale's choice, the translation kept in the
// sources (every text translated, its placeholders kept) and the one the
// programs carry.
#include "flows/Language.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <algorithm>

#include "app/WindowOptions.h"
#include "cli/CommandOptions.h"

namespace {

using nv7::Language;

const QString kTranslationSource = QStringLiteral(NV7_SOURCE_DIR "/translations/nv7update_en.ts");

struct LocaleCase {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language expected;
};

TEST(LanguageOfLocale, EnglishOnlyWhenTheDecidingSettingNamesEnglish) {
    const LocaleCase cases[] = {
        {"", "", "", Language::Japanese},
        {"", "", "C", Language::Japanese},
        {"", "", "C.UTF-8", Language::Japanese},
        {"", "", "POSIX", Language::Japanese},
        {"", "", "ja_JP.UTF-8", Language::Japanese},
        {"", "", "de_DE.UTF-8", Language::Japanese},
        {"", "", "en_US.UTF-8", Language::English},
        {"", "", "en_GB", Language::English},
        {"", "", "en", Language::English},
        {"", "", "en_IE.UTF-8@euro", Language::English},
        // LC_MESSAGES comes before LANG, LC_ALL before both.
        {"", "en_US.UTF-8", "ja_JP.UTF-8", Language::English},
        {"", "ja_JP.UTF-8", "en_US.UTF-8", Language::Japanese},
        {"C", "en_US.UTF-8", "en_US.UTF-8", Language::Japanese},
        {"en_US.UTF-8", "ja_JP.UTF-8", "C", Language::English},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll) + "|" + c.lcMessages + "|" + c.lang);
        EXPECT_EQ(nv7::LanguageOfLocale(QLatin1String(c.lcAll), QLatin1String(c.lcMessages),
                                        QLatin1String(c.lang)),
                  c.expected);
    }
}

TEST(LanguageFromName, TakesJaAndEnOnly) {
    EXPECT_EQ(nv7::LanguageFromName(QStringLiteral("ja")), Language::Japanese);
    EXPECT_EQ(nv7::LanguageFromName(QStringLiteral("en")), Language::English);
    for (const char* name : {"", "EN", "english", "en_US", "de"})
        EXPECT_FALSE(nv7::LanguageFromName(QLatin1String(name)).has_value()) << name;
}

struct TranslatedText {
    QString context;
    QString source;
    QString translation;
    QString type;  // "unfinished", "vanished", "obsolete" or empty
};

QList<TranslatedText> readTranslations(const QString& path, QString* error) {
    QList<TranslatedText> texts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return texts;
    }
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            texts.append({context, {}, {}, {}});
        } else if (xml.name() == QLatin1String("source") && !texts.isEmpty()) {
            texts.last().source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation") && !texts.isEmpty()) {
            texts.last().type = xml.attributes().value(QLatin1String("type")).toString();
            texts.last().translation = xml.readElementText();
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return texts;
}

QStringList placeholders(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("%L?[0-9]+"));
    QStringList found;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

// Every text has an English translation, finished, not empty, with the same
// placeholders as its source.
void expectEveryTextTranslated(const QString& path) {
    QString error;
    const QList<TranslatedText> texts = readTranslations(path, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_GT(texts.size(), 100);
    for (const TranslatedText& text : texts) {
        SCOPED_TRACE((text.context + QStringLiteral(": ") + text.source).toStdString());
        EXPECT_TRUE(text.type.isEmpty()) << text.type.toStdString();
        EXPECT_FALSE(text.translation.trimmed().isEmpty());
        EXPECT_EQ(placeholders(text.translation).join(QLatin1Char(' ')).toStdString(),
                  placeholders(text.source).join(QLatin1Char(' ')).toStdString())
            << text.translation.toStdString();
    }
}

TEST(EnglishTranslation, EveryTextOfTheSourcesIsTranslated) {
    expectEveryTextTranslated(kTranslationSource);
}

// The translation covers the sources as they are: lupdate, run over them
// into a copy, finds no text that the copy leaves untranslated. A text added
// without running scripts/update-translations fails here.
TEST(EnglishTranslation, CoversEveryTextTheSourcesMark) {
    const QString lupdate = QStringLiteral("/usr/lib/qt6/bin/lupdate");
    if (!QFileInfo(lupdate).isExecutable())
        GTEST_SKIP() << "lupdate is not installed (scripts/setup installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("nv7update_en.ts"));
    ASSERT_TRUE(QFile::copy(kTranslationSource, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    const QDir sources(QStringLiteral(NV7_SOURCE_DIR));
    QStringList arguments = {QStringLiteral("-silent"),    QStringLiteral("-no-obsolete"),
                             QStringLiteral("-locations"), QStringLiteral("none"),
                             QStringLiteral("-I"),         sources.path()};
    for (const char* folder : {"app", "dialogs", "flows", "cli", "link", "platform"})
        arguments << sources.filePath(QLatin1String(folder));
    arguments << QStringLiteral("-ts") << copy;
    QProcess process;
    process.start(lupdate, arguments);
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    expectEveryTextTranslated(copy);
}

// The programs carry the compiled translation; it answers for a text of the
// window and leaves a protocol log line alone.
TEST(EnglishTranslation, TheCarriedTranslationTranslatesTheWindowsTexts) {
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/i18n/nv7update_en.qm")));
    EXPECT_EQ(translator.translate("nv7::TRXProgAppForm", "NV7 ファームウェアアップデート"),
              QStringLiteral("NV7 Firmware Update"));
    EXPECT_EQ(
        translator.translate("UpdateSequence", "ソフトを終了し、R/Wの電源を入れ直してください。"),
        QStringLiteral("Quit the tool and switch the R/W off and on again."));
    EXPECT_TRUE(translator.translate("UpdateSequence", "ライト         : OK").isEmpty());
}

// --lang of both programs: where it may stand, what it takes, and the
// arguments it leaves to the rest.
struct LangOptionCase {
    QStringList arguments;
    std::optional<Language> language;
    bool error;
    QStringList rest;  // what the command line's commands are left with
};

TEST(LangOption, BothProgramsTakeJaOrEnAndRefuseAnythingElse) {
    const QString find = QStringLiteral("find");
    const LangOptionCase cases[] = {
        {{}, std::nullopt, false, {}},
        {{"--lang", "en"}, Language::English, false, {}},
        {{"--lang=ja"}, Language::Japanese, false, {}},
        {{"--lang", "en", "--lang", "ja"}, Language::Japanese, false, {}},
        {{"--lang"}, std::nullopt, true, {}},
        {{"--lang="}, std::nullopt, true, {}},
        {{"--lang", "fr"}, std::nullopt, true, {}},
        {{"--lang", "EN"}, std::nullopt, true, {}},
    };
    for (const LangOptionCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const nv7::WindowOptions window = nv7::ParseWindowOptions(c.arguments);
        EXPECT_EQ(window.action == nv7::WindowOptions::Action::UsageError, c.error);
        if (!c.error) {
            EXPECT_EQ(window.language, c.language);
        }

        // The command line takes it before the command or among its arguments.
        for (const bool before : {true, false}) {
            QStringList arguments =
                before ? c.arguments + QStringList{find} : QStringList{find} + c.arguments;
            QString error;
            const auto language = nv7cli::takeLanguageOption(arguments, &error);
            EXPECT_EQ(!error.isEmpty(), c.error) << error.toStdString();
            if (!c.error) {
                EXPECT_EQ(language, c.language);
                EXPECT_EQ(arguments, QStringList{find});
            }
        }
    }
}

}  // namespace
