/*
 * Turns the window's arguments into a WindowOptions and supplies the texts of --help and
 * --version. WithoutQtOptions first drops what Qt would take, so that ParseWindowOptions can
 * refuse whatever it does not know in the remainder. The two must agree on which of our options
 * have a separate value, or a value could be dropped as one of Qt's options. No state is kept
 * between calls, and errors come back in the result rather than being printed here.
 */
#include "app/WindowOptions.h"

#include <algorithm>
#include <iterator>

#include "platform/LogFile.h"

namespace nv7 {

namespace {

// Starts from fresh options, so nothing parsed before the error reaches the caller along with it.
WindowOptions usageError(const QString& error) {
    WindowOptions options;
    options.action = WindowOptions::Action::UsageError;
    options.error = error;
    return options;
}

// Qt's options as Qt 6 takes them out of the arguments (QGuiApplication,
// QApplication and the X11 platform), each with one dash or two.
const char* const kQtOptionsWithValue[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "geometry",
    "qwindowtitle",
    "title",
    "qwindowicon",
    "icon",
    "session",
    "display",
    "name",
    "visual",
    "style",
    "stylesheet",
    "qmljsdebugger",
};
// These take no value, so the argument after one of them is judged on its own.
const char* const kQtFlags[] = {"reverse", "widgetcount", "testability",
                                "nograb",  "dograb",      "sync"};
// These also take their value joined, as -style=fusion.
const char* const kQtJoinedValue[] = {"style", "stylesheet", "qmljsdebugger"};

// bare comes without its dashes and must match a whole name, in the same case: "styles" or "Style"
// is not "style".
bool named(const QString& bare, const char* const* first, const char* const* last) {
    return std::any_of(first, last, [&](const char* name) { return bare == QLatin1String(name); });
}

}  // namespace

// Our options with a value are tested first, then Qt's flags, then Qt's options with a value, then
// the joined form. Anything that matches none of them is kept, so a misspelt option still reaches
// ParseWindowOptions and is refused there.
QStringList WithoutQtOptions(const QStringList& arguments) {
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Ours with a separate value: the value is never taken for an option.
        if (argument == QLatin1String("--capture") || argument == QLatin1String("--lang")) {
            kept << argument;
            // A --capture or --lang at the very end is kept alone, and ParseWindowOptions then
            // reports the missing value.
            if (i + 1 < arguments.size())
                kept << arguments[++i];
            continue;
        }
        // Stray words are kept as well, to be refused later as unexpected arguments.
        if (!argument.startsWith(QLatin1Char('-'))) {
            kept << argument;
            continue;
        }
        // One dash or two makes no difference here: "-platform" and "--platform" both give
        // "platform".
        const QString bare = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        if (named(bare, std::begin(kQtFlags), std::end(kQtFlags)))
            continue;
        if (named(bare, std::begin(kQtOptionsWithValue), std::end(kQtOptionsWithValue))) {
            // Passes over the value too, even if it begins with a dash. When the option is the
            // last argument, this merely ends the loop.
            ++i;
            continue;
        }
        // Without a '=' this is the whole of bare, hence the separate test for one below.
        // "--platform=xcb" gives "platform", which is not among the joined names, so that argument
        // is kept.
        const QString joined = bare.section(QLatin1Char('='), 0, 0);
        if (bare.contains(QLatin1Char('=')) &&
            named(joined, std::begin(kQtJoinedValue), std::end(kQtJoinedValue)))
            continue;
        kept << argument;
    }
    return kept;
}

// Reads from left to right and returns at the first error, so one error is told at a time. main
// calls it with ignoreUnknown on the raw arguments, then strictly on those without Qt's options,
// and strictly again on what QApplication has left.
WindowOptions ParseWindowOptions(const QStringList& arguments, bool ignoreUnknown) {
    WindowOptions options;
    // Which file or language was meant is a question for the operator, not
    // a guess: a value given twice is refused, as the command line does.
    bool captureGiven = false;
    bool languageGiven = false;
    // Marks the option as given and tells whether that is a refusable repeat. With ignoreUnknown a
    // repeat passes, and the later value replaces the earlier one.
    auto givenTwice = [&](bool& given) {
        const bool twice = given && !ignoreUnknown;
        given = true;
        return twice;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Nothing after this argument is looked at. In a strict parse an error further left has
        // already returned, so "--bogus --help" is a usage error there but Help with
        // ignoreUnknown. That is why the look with ignoreUnknown has to come first in main.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.action = WindowOptions::Action::Help;
            return options;
        }
        if (argument == QLatin1String("--version")) {
            options.action = WindowOptions::Action::Version;
            return options;
        }
        if (argument == QLatin1String("--engineer")) {
            options.engineer = true;
        } else if (argument == QLatin1String("--station")) {
            options.station = true;
        } else if (argument == QLatin1String("--start")) {
            options.startAll = true;
        } else if (argument.startsWith(QLatin1String("--capture="))) {
            if (givenTwice(captureGiven))
                return usageError(QStringLiteral("--capture is given more than once"));
            // "--capture=" has 10 characters, so "--capture=a.log" gives "a.log".
            options.capturePath = argument.mid(10);
            if (options.capturePath.isEmpty() && !ignoreUnknown)
                return usageError(QStringLiteral("--capture needs a file name"));
        } else if (argument == QLatin1String("--capture")) {
            if (givenTwice(captureGiven))
                return usageError(QStringLiteral("--capture is given more than once"));
            if (i + 1 >= arguments.size()) {
                // With ignoreUnknown a missing value is no error: the list has ended, and what was
                // found so far is the answer.
                if (ignoreUnknown)
                    return options;
                return usageError(QStringLiteral("--capture needs a file name"));
            }
            // The next argument is the value whatever it looks like: "--capture --help" names a
            // file "--help" and does not ask for help. WithoutQtOptions pairs them in the same
            // way.
            options.capturePath = arguments[++i];
        } else if (argument == QLatin1String("--lang") ||
                   argument.startsWith(QLatin1String("--lang="))) {
            if (givenTwice(languageGiven))
                return usageError(QStringLiteral("--lang is given more than once"));
            // "--lang" has 6 characters, so a longer argument must be the "--lang=" form.
            // "--lang=en" has 9, and mid(7) gives "en". A bare "--lang=" counts as joined with an
            // empty name and does not take the next argument.
            const bool joined = argument.size() > 6;
            if (!joined && i + 1 >= arguments.size()) {
                if (ignoreUnknown)
                    return options;
                return usageError(QStringLiteral("--lang needs ja or en"));
            }
            const QString name = joined ? argument.mid(7) : arguments[++i];
            options.language = LanguageFromName(name);
            if (!options.language && !ignoreUnknown)
                return usageError(QStringLiteral("--lang takes ja or en, not '%1'").arg(name));
        } else if (!ignoreUnknown) {
            // The leading dash decides nothing but the wording; both cases are refused.
            if (argument.startsWith(QLatin1Char('-')))
                return usageError(QStringLiteral("unknown option '%1'").arg(argument));
            return usageError(QStringLiteral("unexpected argument '%1'").arg(argument));
        }
    }
    // Combinations are checked after the loop, so the order of the options does not matter:
    // "--start --station" passes just as "--station --start" does.
    if (options.startAll && !options.station && !ignoreUnknown)
        return usageError(QStringLiteral("--start belongs to --station"));
    if (options.station && (options.engineer || !options.capturePath.isEmpty()) && !ignoreUnknown)
        return usageError(QStringLiteral(
            "--station takes neither --engineer nor --capture: they belong to the main window"));
    return options;
}

// The first three lines are the synopsis, which main cuts out by their number and prints with a
// usage error. A line added or removed among them has to be matched there.
QString WindowUsage() {
    return QStringLiteral(
        "usage: nv7update [--engineer] [--capture FILE] [--lang ja|en] [Qt's options]\n"
        "       nv7update --station [--start] [--lang ja|en] [Qt's options]\n"
        "       nv7update --help | --version\n"
        "Opens the main window and, once it shows, the port dialog that finds the R/W;\n"
        "the update command then writes the firmware into it.\n"
        "\n"
        "  --capture FILE  record every event of the serial link and the log lines, with\n"
        "                  their times, as the run goes (access codes as **)\n"
        "  --lang ja|en    the language of the window (default: the locale's, when it\n"
        "                  is English; Japanese otherwise, also for C and POSIX)\n"
        "  --engineer      show the settings and engineering menus (the R/W's\n"
        "                  maintenance and single boot-mode commands)\n"
        "  --station       open the station window: up to eight ports at once, a tile\n"
        "                  each, one image for all (also: File menu of the main window)\n"
        "  --start         with --station: start every port at once, as F9 does\n"
        "  --help          show this text and exit\n"
        "  --version       show the program's name and version and exit\n"
        "\n"
        "Qt's own options are taken too, e.g. -platform NAME, -display DISPLAY,\n"
        "-style NAME. NV7UPDATE_PORTS adds serial devices the system does not list.\n"
        "Exit status: 2 usage error or a capture file that cannot be written or is\n"
        "a serial port's device,\n"
        "3 the capture stopped on a failed write or at the device of the port the\n"
        "window opened (told on standard error).");
}

QString WindowVersionLine() {
    return QStringLiteral("nv7update %1").arg(ProductVersion());
}

}  // namespace nv7
