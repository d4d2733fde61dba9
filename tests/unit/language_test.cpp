// The language of the texts: the locale's choice, the translation kept in the
// sources (every text translated, its placeholders kept) and the one the
// programs carry.
#include "flows/Language.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <algorithm>
#include <functional>

#include "app/WindowOptions.h"
#include "cli/CommandOptions.h"
#include "image/RomFile.h"
#include "platform/AccessSettings.h"
#include "platform/LogFile.h"
#include "platform/PortNames.h"
#include "platform/QtSerialPort.h"
#include "platform/RegularFile.h"
#include "unit/image_test_support.h"

namespace {

using nv7::Language;

// The editable XML in the source tree, found by a path fixed at build time. The compiled .qm that
// the later tests load is a separate thing, so each needs its own check.
const QString kTranslationSource = QStringLiteral(NV7_SOURCE_DIR "/translations/nv7update_en.ts");

// The settings stand in the order in which they decide. An empty one passes the choice on to the
// next.
struct LocaleCase {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language expected;
};

// The first setting that is not empty decides alone: with LC_ALL "C" the answer is Japanese
// although both others name English. Japanese is also the answer when nothing is set or another
// language is named.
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

// The name must match exactly, case included. "en_US" is refused here although the same text as a
// locale means English; the empty optional lets a caller tell a wrong name from a choice.
TEST(LanguageFromName, TakesJaAndEnOnly) {
    EXPECT_EQ(nv7::LanguageFromName(QStringLiteral("ja")), Language::Japanese);
    EXPECT_EQ(nv7::LanguageFromName(QStringLiteral("en")), Language::English);
    for (const char* name : {"", "EN", "english", "en_US", "de"})
        EXPECT_FALSE(nv7::LanguageFromName(QLatin1String(name)).has_value()) << name;
}

// One message element of the translation file. A finished translation has no type attribute, so an
// empty type is the good state.
struct TranslatedText {
    QString context;
    QString source;
    QString translation;
    QString type;  // "unfinished", "vanished", "obsolete" or empty
};

// Reads the file in one forward pass: a context's name comes before its messages, so it is
// remembered and copied into each, and the source and translation that follow fill the last entry.
// The error is written only on failure, so the caller must pass an empty string. After a fault in
// the XML the texts read up to there are still returned.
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
            // The entry is added before its parts are read, so a message without a translation
            // element stays in the list with an empty translation and fails the check instead of
            // vanishing.
            texts.append({context, {}, {}, {}});
        } else if (xml.name() == QLatin1String("source") && !texts.isEmpty()) {
            texts.last().source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation") && !texts.isEmpty()) {
            // The attribute has to be read first: readElementText moves the reader to the end tag,
            // where the start tag's attributes are gone.
            texts.last().type = xml.attributes().value(QLatin1String("type")).toString();
            // In its default mode readElementText treats a child element as an error, so a
            // translation split into plural forms would end the reading and be reported through
            // hasError.
            texts.last().translation = xml.readElementText();
        }
    }
    // The loop also ends on malformed XML, because atEnd is true after an error. Without this test
    // a truncated file would look like a short but complete one.
    if (xml.hasError())
        *error = xml.errorString();
    return texts;
}

// Sorted, because a translation may put its placeholders in another order; repeats are kept, so
// their number must agree too. "%2 of %1" and "%1 / %2" both give %1 %2, while a second %1 would
// make a difference.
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
    // A fatal assertion leaves only this helper, not the test that called it, so code placed after
    // a call would still run.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Guards the loop below, which would pass without checking anything if the element names
    // changed and no message were found.
    ASSERT_GT(texts.size(), 100);
    for (const TranslatedText& text : texts) {
        SCOPED_TRACE((text.context + QStringLiteral(": ") + text.source).toStdString());
        // Whatever the type says is a failure, even when a translation is present: lupdate marks a
        // text "unfinished" until someone confirms it.
        EXPECT_TRUE(text.type.isEmpty()) << text.type.toStdString();
        EXPECT_FALSE(text.translation.trimmed().isEmpty());
        // Compared as joined UTF-8 strings, so that a failure prints the placeholders in readable
        // form.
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
    // lupdate rewrites the file given with -ts, hence the copy. QFile::copy carries the
    // permissions over, so a read-only source tree would otherwise give a copy that lupdate can't
    // write.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    const QDir sources(QStringLiteral(NV7_SOURCE_DIR));
    // Without -no-obsolete, texts that have left the sources would stay in the copy marked as
    // vanished, and the type check would fail on them.
    QStringList arguments = {QStringLiteral("-silent"),    QStringLiteral("-no-obsolete"),
                             QStringLiteral("-locations"), QStringLiteral("none"),
                             QStringLiteral("-I"),         sources.path()};
    // The folders are named one by one. A new source folder must be added here, or its
    // untranslated texts go unnoticed.
    for (const char* folder :
         {"app", "dialogs", "station", "flows", "cli", "link", "platform", "image"})
        arguments << sources.filePath(QLatin1String(folder));
    arguments << QStringLiteral("-ts") << copy;
    QProcess process;
    process.start(lupdate, arguments);
    // False after two minutes, and also when the process could not start; the exit code means
    // something only once it has finished.
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // A text that lupdate had to add stands in the copy as unfinished and empty, so the same check
    // that passes for the source file fails here.
    expectEveryTextTranslated(copy);
}

// The programs carry the compiled translation; it answers for a text of the
// window and leaves a protocol log line alone.
TEST(EnglishTranslation, TheCarriedTranslationTranslatesTheWindowsTexts) {
    // Asked directly and never installed, so no application object is needed and the other tests'
    // texts stay as they are.
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/i18n/nv7update_en.qm")));
    EXPECT_EQ(translator.translate("nv7::TRXProgAppForm", "NV7 ファームウェアアップデート"),
              QStringLiteral("NV7 Firmware Update"));
    EXPECT_EQ(
        translator.translate("UpdateSequence", "ソフトを終了し、R/Wの電源を入れ直してください。"),
        QStringLiteral("Quit the tool and switch the R/W off and on again."));
    // The translator answers with an empty string for a text it doesn't hold; Qt then shows the
    // source text, which keeps the log line in Japanese.
    EXPECT_TRUE(translator.translate("UpdateSequence", "ライト         : OK").isEmpty());
}

// The texts that the platform and the image loaders hand up to a person (a
// port that does not open, a file not written, the access file, a ROM file)
// come out in English once the translation is installed.
class EnglishInstalled : public ::testing::Test {
  protected:
    // Installing a translator needs an application object, and a process may have only one. The
    // static locals create it once and keep it to the end of the program; argc and argv are static
    // too, because QCoreApplication refers to them for as long as it lives.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "language_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
    }
    void SetUp() override {
        ASSERT_TRUE(english_.load(QStringLiteral(":/i18n/nv7update_en.qm")));
        ASSERT_TRUE(QCoreApplication::installTranslator(&english_));
        ASSERT_TRUE(dir_.isValid());
        // A folder can't be opened as a file whatever the user's rights, so the refusal is the
        // same for root. Its .HEX ending gets it past the choice of loader, so that the ROM file
        // test reaches the file check and not the unsupported extension.
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.HEX")));
    }
    // The installation is global while english_ belongs to one test's fixture object. Removing it
    // gives later tests the untranslated texts again.
    void TearDown() override { QCoreApplication::removeTranslator(&english_); }

    QString folder() const { return dir_.filePath(QStringLiteral("folder.HEX")); }

    QTranslator english_;
    QTemporaryDir dir_;
};

// The text is produced by a call, not stored, so that it is made inside the loop, where
// SCOPED_TRACE names the area if an expectation within it fails.
struct LowerLayerTextCase {
    const char* area;
    std::function<QString()> text;
    QString english;
};

TEST_F(EnglishInstalled, PortFileAndAccessTextsAreEnglish) {
    // The local name hides the method, hence this->. The lambdas below capture the local by
    // reference, which holds because they are called before the test returns.
    const QString folder = this->folder();
    const QString directory = QStringLiteral(": it is a folder (directory)");
    const LowerLayerTextCase cases[] = {
        {"port name refused on open",
         [] {
             nv7::QtSerialPort port;
             port.setPortName(QStringLiteral("PORT1"));
             QString reason;
             EXPECT_FALSE(port.open(&reason));
             return reason;
         },
         QStringLiteral("PORT1 is not a port name (COM1 to COM%1).").arg(nv7::kHighestPortNumber)},
        {"port list variable refused",
         [] { return nv7::parsePortsVariable(QStringLiteral("COM1")).error; },
         QStringLiteral("NV7UPDATE_PORTS is not written correctly, so no serial port is used: "
                        "entry \"COM1\": not of the form COM<n>=<path>")},
        {"file write refused",
         [&folder] {
             QString error;
             EXPECT_FALSE(nv7::writeWholeFile(folder, "x", error));
             return error;
         },
         folder + QStringLiteral(" cannot be written") + directory},
        {"log file write refused",
         [&folder] {
             QString error;
             EXPECT_FALSE(nv7::WriteLogFile(folder, {}, {}, error));
             return error;
         },
         QStringLiteral("Log file ") + folder + QStringLiteral(" cannot be written") + directory},
        {"log file header",
         [] {
             // A fixed time in UTC keeps the expected text independent of the machine's clock and
             // time zone. Sections 0 to 3 are the first four lines; what follows them is not
             // compared.
             const nv7::LogFileHeader header{
                 QStringLiteral("1.2.3.4"), QString(), QString(),
                 QDateTime(QDate(2026, 12, 16), QTime(21, 5, 7), Qt::UTC), QStringLiteral("70 s")};
             return nv7::LogFileText(header, {}).section(QLatin1Char('\n'), 0, 3);
         },
         QStringLiteral("NV7 Firmware Update Tool Ver 1.2.3.4\nPort : (none chosen)\n"
                        "Saved : 2026-12-16 21:05:07 UTC\nDuration : 70 s")},
        {"access file values",
         [] {
             // One input with three faults: a value of the wrong length, a key given twice and a
             // key left out. All must be reported, one per line and in this order, with the file's
             // name before the first only.
             return nv7::parseAccessSettings(
                        "[access]\nProgramModeCode=short\n"
                        "IdCode1=0123456789ABCDEF\nIdCode1=0123456789ABCDEF\n",
                        QStringLiteral("access.ini"))
                 .problem;
         },
         QStringLiteral("access.ini: ProgramModeCode must be %1 printable ASCII characters\n"
                        "IdCode1 is given more than once\nIdCode2 is missing")
             .arg(nv7::kProgramModeCodeLength)},
        {"access file unreadable",
         [&folder] { return nv7::loadAccessSettingsFile(folder).problem; },
         QStringLiteral("Cannot read the access settings: ") + folder +
             QStringLiteral(" cannot be read") + directory},
    };
    for (const LowerLayerTextCase& c : cases) {
        SCOPED_TRACE(c.area);
        EXPECT_EQ(c.text().toStdString(), c.english.toStdString());
    }
}

// A ROM file's refusals and faults reach the operator in English; the line
// that counts the bytes read is the protocol log's and stays as it is.
struct RomFileTextCase {
    QString path;
    QString error;    // the refusal; empty when the file is read
    QString logLine;  // a line the load logs; empty for none looked for
    QString message;  // the message box; empty for none
};

TEST_F(EnglishInstalled, RomFileRefusalsAndRecordFaultsAreEnglish) {
    const QString folder = this->folder();
    QFile huge(dir_.filePath(QStringLiteral("huge.mot")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte over the bound is enough to be refused; a file of exactly the bound is still read.
    ASSERT_TRUE(huge.resize(nv7::kRomFileMaxBytes + 1));  // sparse: no disk space
    huge.close();
    const auto fixture = [](const char* name) { return nv7test::fixturePath(QLatin1String(name)); };
    const RomFileTextCase cases[] = {
        {folder, folder + QStringLiteral(" cannot be read: it is a folder (directory)"), {}, {}},
        {huge.fileName(),
         huge.fileName() + QStringLiteral(" cannot be read: it is larger than 64 MiB"),
         {},
         {}},
        {fixture("bad_data_checksum.hex"),
         {},
         QStringLiteral("Line 3: the checksum does not match"),
         {}},
        {fixture("segment_out_of_range.hex"),
         {},
         QStringLiteral("Line 2: the data is out of range!!"),
         QStringLiteral("The data is out of range!!")},
        {fixture("no_data_records.mot"),
         {},
         QStringLiteral("No data to write in the ROM area"),
         {}},
        {fixture("tool_objcopy.hex"),
         {},
         QStringLiteral("プログラムデータ読み込み終了[528Bytes]"),
         {}},
    };
    for (const RomFileTextCase& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A new controller for each file, so that its log and message box hold nothing from the
        // case before.
        nv7test::ImageController k;
        // The result is not looked at, since the cases include a load that succeeds; only the
        // texts matter here.
        k.cont->LoadRomData(c.path);
        // Compared for each case: a file that was read but holds a faulty record leaves this text
        // empty, as its fault goes to the log.
        EXPECT_EQ(k.cont->LastRomFileErrorText.toStdString(), c.error.toStdString());
        // Looks for one line among several, because a file that was read also logs its check
        // value. For the two refused files nothing is looked for in the log.
        if (!c.logLine.isEmpty()) {
            EXPECT_TRUE(k.memo.lines.contains(c.logLine))
                << k.memo.lines.join(QLatin1Char('|')).toStdString();
        }
        // Checked even when no message is expected, so a box that appears for another fault fails
        // the test. The box's text has no line number; the log's has.
        EXPECT_EQ(k.box.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}

// --lang of both programs: where it may stand, what it takes, and the
// arguments it leaves to the rest.
struct LangOptionCase {
    QStringList arguments;
    // Empty in two situations: with error false the option was not given, with error true the
    // value is not compared at all.
    std::optional<Language> language;
    bool error;
    QStringList rest;  // what the command line's commands are left with
};

// Giving the option twice is refused even when both values agree, as in "--lang=en --lang en", so
// there is no rule about which one wins.
TEST(LangOption, BothProgramsTakeJaOrEnAndRefuseAnythingElse) {
    const QString find = QStringLiteral("find");
    const LangOptionCase cases[] = {
        {{}, std::nullopt, false, {}},
        {{"--lang", "en"}, Language::English, false, {}},
        {{"--lang=ja"}, Language::Japanese, false, {}},
        {{"--lang", "en", "--lang", "ja"}, std::nullopt, true, {}},
        {{"--lang=en", "--lang", "en"}, std::nullopt, true, {}},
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
            // Both positions must give the same verdict, though for different reasons: a bare
            // "--lang" before the command takes "find" as its value, which is neither ja nor en,
            // while after it there is no value left to take.
            QStringList arguments =
                before ? c.arguments + QStringList{find} : QStringList{find} + c.arguments;
            QString error;
            // Takes the option and its value out of the list it is given, which is why the list is
            // built anew for each position and must hold only the command afterwards.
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

// The window refuses a file given twice, as the command line refuses its
// options; the early scan for the language (unknown options ignored) does not.
TEST(WindowOptions, ACaptureFileGivenTwiceIsRefused) {
    // Both spellings count as the same option, also when mixed. The last row repeats the same file
    // with another option in between: neither the equal value nor the distance excuses it.
    const QStringList twice[] = {
        {"--capture", "a.cap", "--capture", "b.cap"},
        {"--capture=a.cap", "--capture", "b.cap"},
        {"--capture=a.cap", "--engineer", "--capture=a.cap"},
    };
    for (const QStringList& arguments : twice) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const nv7::WindowOptions refused = nv7::ParseWindowOptions(arguments);
        EXPECT_EQ(refused.action, nv7::WindowOptions::Action::UsageError);
        EXPECT_EQ(refused.error, QStringLiteral("--capture is given more than once"));
        // The same list with the second argument true must still give Run; the strict call above
        // is the one that reports the repeat.
        EXPECT_EQ(nv7::ParseWindowOptions(arguments, true).action, nv7::WindowOptions::Action::Run);
    }
}
