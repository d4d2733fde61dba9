/*
 * Turns the arguments of a command into checked values and reports what it refuses on the console,
 * with the exit code for usage errors. CommonOptions does this for the options that several
 * commands share: parse registers them and reads the arguments, and the same parser then goes to
 * printedHelp, given and check, so parse has to come first. The check step fills a CommonValues
 * and stops at the first mistake. Watch the meaning of an empty optional: from parse and check it
 * means go on, from the functions that convert one option's text it means the text was refused.
 */
#include "cli/CommandOptions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <utility>
#include <vector>

#include "cli/ConsoleServices.h"
#include "cli/ExitCodes.h"
#include "cli/LinkSession.h"
#include "link/CpuTable.h"
#include "link/FlashWrConfig.h"
#include "link/LinkSpeeds.h"
#include "platform/PortNames.h"

namespace nv7cli {

// Returns the error text, or an empty string when the arguments are in order. Names in repeatable
// may be given several times.
QString parseOptions(QCommandLineParser& parser, const QString& command,
                     const QStringList& arguments, const QStringList& repeatable,
                     bool positionals) {
    // Makes -port mean the same as --port, instead of a row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The parser skips the first entry as the program's name, so the command is put in that place.
    if (!parser.parse(QStringList{command} + arguments))
        return parser.errorText();
    if (!positionals && !parser.positionalArguments().isEmpty())
        return QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first());
    // The parser would keep the last value; which port (or image) was meant
    // is a question for the caller, not a guess.
    for (const QString& name : parser.optionNames()) {
        // Only options that take a value store values, so a repeated switch such as --debug
        // passes.
        if (!repeatable.contains(name) && parser.values(name).size() > 1)
            return QStringLiteral("--%1 is given more than once").arg(name);
    }
    return QString();
}

std::optional<int> portNumberOption(const QString& text) {
    return nv7::comNumberFromName(text);
}

int portsVariableError() {
    const QString error = nv7::PortRegistry::instance().environmentError();
    if (error.isEmpty())
        return kExitOk;
    printError(QStringLiteral("nv7update-cli: ") + error);
    return kExitUsageError;
}

// Two checks in turn: the port must have a row in the list, and its device path, if it has one,
// must exist. Without a path the second check is skipped.
int missingPortError(const QStringList& rows, const QString& portName) {
    if (!rowOfPort(rows, portName)) {
        printError(QStringLiteral("nv7update-cli: %1: no such serial port").arg(portName));
        return kExitUsageError;
    }
    const auto path = nv7::DevicePathOf(portName);
    if (path && !QFileInfo::exists(*path)) {
        printError(
            QCoreApplication::translate("CommandOptions",
                                        "nv7update-cli: %1: %2 does not exist: no such serial port")
                .arg(portName, *path));
        return kExitUsageError;
    }
    return kExitOk;
}

// The ok flag is tested first, because text that is not a number converts to 0. A number must then
// also be one of the link speeds.
std::optional<int> speedOption(const QString& text) {
    bool ok = false;
    const int speed = text.toInt(&ok);
    if (!ok || !nv7::FindLinkSpeed(speed))
        return std::nullopt;
    return speed;
}

// Works like speedOption, but looks in the table of boot bit rates, so the two options need not
// accept the same numbers.
std::optional<int> bootSpeedOption(const QString& text) {
    bool ok = false;
    const int speed = text.toInt(&ok);
    if (!ok || !nv7::FindBootBitRate(speed))
        return std::nullopt;
    return speed;
}

QString speedOptionError(const QString& option) {
    return option + QStringLiteral(" must be ") + nv7::LinkSpeedList();
}

QString bootSpeedOptionError(const QString& option) {
    return option + QStringLiteral(" must be ") + nv7::BootBitRateList();
}

std::optional<int> cpuOption(const QString& text) {
    if (const nv7::HostCpu* cpu = nv7::FindCpuByName(text))
        return cpu->type;
    return std::nullopt;
}

QString cpuOptionError() {
    return QStringLiteral("--cpu must be ") +
           nv7::CpuNameList(QStringLiteral(", "), QStringLiteral(" or "));
}

namespace {

// An option's help line that has grown past the terminal's 80 columns goes on
// under the help texts' column, broken at blanks.
constexpr int kUsageWidth = 80;
constexpr int kHelpColumn = 17;

// Splitting at every blank turns a run of blanks into empty words, and adding one blank after each
// word but the last restores the run. The spacing between an option and its help text therefore
// survives.
QString wrapOptionLine(const QString& line) {
    QString wrapped;
    QString current;
    const QStringList words = line.split(QLatin1Char(' '));
    for (int i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        // A word that ends exactly in column 80 stays on the line. If the line holds only blanks,
        // no break is made, so a word too long for any line does not leave a blank line before it.
        if (!current.trimmed().isEmpty() && !word.isEmpty() &&
            current.size() + word.size() > kUsageWidth) {
            while (current.endsWith(QLatin1Char(' ')))
                current.chop(1);
            wrapped += current + QLatin1Char('\n');
            current = QString(kHelpColumn, QLatin1Char(' '));
        }
        current += word;
        if (i + 1 < words.size())
            current += QLatin1Char(' ');
    }
    return wrapped + current;
}

}  // namespace

// Fills the placeholders of a usage text from the CPU and speed tables, so the text itself names
// none of these values. Lines are handled one by one because only a line that was filled may need
// wrapping.
QString usageText(const char* usage) {
    const std::vector<std::pair<QLatin1String, QString>> tables{
        {QLatin1String("{cpu-choices}"),
         nv7::CpuNameList(QStringLiteral("|"), QStringLiteral("|"))},
        {QLatin1String("{cpu-names}"),
         nv7::CpuNameList(QStringLiteral(", "), QStringLiteral(" or "),
                          QStringLiteral(" (default)"))},
        {QLatin1String("{one-port-speeds}"),
         nv7::SpeedSentence(nv7::ProbeOrder(nv7::SpeedSearch::OnePort), QStringLiteral(" and "))},
        {QLatin1String("{all-ports-speeds}"),
         nv7::SpeedSentence(nv7::ProbeOrder(nv7::SpeedSearch::AllPorts), QStringLiteral(" and "))},
        {QLatin1String("{link-speeds}"),
         nv7::SpeedSentence(nv7::LinkSpeedValues(), QStringLiteral(", "),
                            nv7::TFlashWrConfig{}.BaudRate)},
        {QLatin1String("{boot-bit-rates}"),
         nv7::SpeedSentence(nv7::BootBitRateValues(), QStringLiteral(" or "),
                            nv7::TFlashWrConfig{}.BPSspeed)},
    };
    QStringList lines = QString::fromUtf8(usage).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        bool filled = false;
        // The loop goes on after a match, since one line may hold several placeholders.
        for (const auto& [placeholder, text] : tables) {
            if (line.contains(placeholder)) {
                line.replace(placeholder, text);
                filled = true;
            }
        }
        // Only an option's line is wrapped: the synopsis keeps its own layout.
        if (filled && line.startsWith(QLatin1String("  -")) && line.size() > kUsageWidth)
            line = wrapOptionLine(line);
    }
    // A wrapped line is still one entry here, with its line breaks inside it.
    return lines.join(QLatin1Char('\n'));
}

// Refuses an output path that is the device of one of the ports in use. With no ports in use every
// path passes.
int outputOnPortError(const QString& option, const QString& path, const QStringList& portsInUse) {
    for (const QString& name : portsInUse) {
        if (!nv7::IsDeviceOfPort(path, name))
            continue;
        printError(QStringLiteral("nv7update-cli: %1 %2: is %3, the port in use; "
                                  "the output would go down the R/W's line")
                       .arg(option, path, name));
        return kExitUsageError;
    }
    return kExitOk;
}

// A null result has two meanings, told apart by *status: kExitOk means that no capture was asked
// for, anything else that it was refused and the message is already printed.
std::unique_ptr<nv7::WireCapture> openCaptureOption(const QString& path,
                                                    const QStringList& portsInUse, int* status) {
    *status = kExitOk;
    if (path.isEmpty())
        return nullptr;
    *status = outputOnPortError(QStringLiteral("--capture"), path, portsInUse);
    // This check has to come before openFile, which would otherwise open the port's device as the
    // output file.
    if (*status != kExitOk)
        return nullptr;
    auto capture = std::make_unique<nv7::WireCapture>();
    QString error;
    // mid(1) drops the path the program was started with, so the text begins with the fixed name.
    const QString program = QStringLiteral("nv7update-cli ") +
                            QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
    if (!capture->openFile(path, program, &error)) {
        printError(QStringLiteral("nv7update-cli: --capture: ") + error);
        *status = kExitUsageError;
        return nullptr;
    }
    return capture;
}

// Takes --lang out of the list wherever it stands, so the command's own parser never meets it. No
// value with *error unchanged means it was not given; a refusal sets *error, so the caller should
// pass it in empty.
std::optional<nv7::Language> takeLanguageOption(QStringList& arguments, QString* error) {
    std::optional<nv7::Language> language;
    // The index moves only past arguments that stay. After a removal the next argument has moved
    // to i: from "list --lang en --debug" both entries at index 1 are taken, and the loop goes on
    // with --debug there.
    for (qsizetype i = 0; i < arguments.size();) {
        const QString argument = arguments[i];
        QString name;
        if (argument.startsWith(QLatin1String("--lang="))) {
            // "--lang=" is 7 characters long.
            name = argument.mid(7);
            arguments.removeAt(i);
        } else if (argument == QLatin1String("--lang")) {
            arguments.removeAt(i);
            // --lang was the last argument, so no name follows it.
            if (i >= arguments.size()) {
                *error = QStringLiteral("--lang needs ja or en");
                return std::nullopt;
            }
            name = arguments.takeAt(i);
        } else {
            ++i;
            continue;
        }
        // A second --lang is refused even if it names the same language.
        if (language) {
            *error = QStringLiteral("--lang is given more than once");
            return std::nullopt;
        }
        language = nv7::LanguageFromName(name);
        if (!language) {
            *error = QStringLiteral("--lang takes ja or en, not '%1'").arg(name);
            return std::nullopt;
        }
    }
    return language;
}

// Prints the message with the whole usage text below it. The exit code is returned so that a
// caller can pass it straight on.
int usageError(const QString& error, const char* usage) {
    printError(QStringLiteral("nv7update-cli: ") + error + QLatin1Char('\n') + usageText(usage));
    return kExitUsageError;
}

namespace {

struct CommonOptionRow {
    CommonOption option;
    const char* name;
    const char* valueName;  // null: a switch
};

constexpr CommonOptionRow kCommonOptionRows[] = {
    {CommonOption::Port, "port", "COM<n>"},     {CommonOption::Cpu, "cpu", "NAME"},
    {CommonOption::Debug, "debug", nullptr},    {CommonOption::Log, "log", "FILE"},
    {CommonOption::Capture, "capture", "FILE"}, {CommonOption::BootSpeed, "boot-speed", "BPS"},
};

// The search result is dereferenced without a test, so each CommonOption in use must have a row in
// the table; a new one needs its row first.
const CommonOptionRow& rowOf(CommonOption option) {
    return *std::find_if(std::begin(kCommonOptionRows), std::end(kCommonOptionRows),
                         [&](const CommonOptionRow& row) { return row.option == option; });
}

QString nameOf(CommonOption option) {
    return QLatin1String(rowOf(option).name);
}

// One shared object, so that parse registers exactly the option that helpWanted asks for. It is
// built at the first call, not during program start.
const QCommandLineOption& helpOption() {
    static const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    return help;
}

}  // namespace

CommonOptions::CommonOptions(const char* usage, PortUse portUse, std::vector<CommonOption> taken)
    : usage_(usage), portUse_(portUse), taken_(std::move(taken)) {}

// The descriptions stay empty because help is printed from the usage text and not put together by
// the parser.
QCommandLineOption CommonOptions::option(CommonOption option) {
    const CommonOptionRow& row = rowOf(option);
    if (!row.valueName)
        return QCommandLineOption(QLatin1String(row.name), QString());
    return QCommandLineOption(QLatin1String(row.name), QString(), QLatin1String(row.valueName));
}

// Returns nothing when the command may go on, else the exit code, with the message already
// printed. Options of the command's own must be added to the parser before this call, because the
// arguments are read here; a common option that is not in taken_ is refused as unknown.
std::optional<int> CommonOptions::parse(QCommandLineParser& parser, const QString& command,
                                        const QStringList& arguments, bool positionals) const {
    parser.addOption(helpOption());
    for (const CommonOption taken : taken_)
        parser.addOption(option(taken));
    QStringList repeatable;
    if (portUse_ == PortUse::Several)
        repeatable << nameOf(CommonOption::Port);
    const QString error = parseOptions(parser, command, arguments, repeatable, positionals);
    if (error.isEmpty())
        return std::nullopt;
    return usageError(error, usage_);
}

bool CommonOptions::helpWanted(const QCommandLineParser& parser) const {
    return parser.isSet(helpOption());
}

// Asked before check, this lets --help work without the --port that check may demand.
bool CommonOptions::printedHelp(const QCommandLineParser& parser) const {
    if (!helpWanted(parser))
        return false;
    printLine(usageText(usage_));
    return true;
}

// The list is searched first because the parser warns when it is asked about an option that was
// never added to it.
bool CommonOptions::given(const QCommandLineParser& parser, CommonOption option) const {
    return std::find(taken_.begin(), taken_.end(), option) != taken_.end() &&
           parser.isSet(nameOf(option));
}

// The order of which decides the mistake that is reported when there are several. After an error,
// values may already hold the options checked before it. Each entry must be one the command takes.
std::optional<int> CommonOptions::check(const QCommandLineParser& parser,
                                        std::initializer_list<CommonOption> which,
                                        CommonValues& values) const {
    for (const CommonOption option : which) {
        Q_ASSERT(std::find(taken_.begin(), taken_.end(), option) != taken_.end());
        const QString error = checkOne(parser, option, values);
        if (!error.isEmpty())
            return usageError(error, usage_);
    }
    return std::nullopt;
}

// Returns the error text, or an empty string if the option is in order or may be left out.
QString CommonOptions::checkOne(const QCommandLineParser& parser, CommonOption option,
                                CommonValues& values) const {
    const QString name = nameOf(option);
    const QString value = parser.value(name);
    switch (option) {
        case CommonOption::Port: {
            const QString required = QStringLiteral("--port COM<n> is required (n from 1 to 255)");
            if (portUse_ == PortUse::Optional) {
                // Leaves before the first() below, which needs a list that is not empty.
                if (!parser.isSet(name))
                    return QString();
                if (const auto number = portNumberOption(value))
                    values.ports = {*number};
                else
                    return QStringLiteral("--port takes COM<n>, n from 1 to 255");
            } else {
                // Only a command that takes several gets more than one value here.
                for (const QString& given : parser.values(name)) {
                    const auto number = portNumberOption(given);
                    if (!number)
                        return required;
                    // Numbers are compared, not texts. The ports are appended, so values.ports
                    // must be empty on entry; checking the port twice into the same values would
                    // report it as given more than once.
                    if (values.ports.contains(*number))
                        return QStringLiteral("--port %1 is given more than once").arg(given);
                    values.ports << *number;
                }
                // Reached with an empty list when --port was not given at all.
                if (values.ports.isEmpty())
                    return required;
            }
            values.port = values.ports.first();
            return QString();
        }
        case CommonOption::Cpu:
            // Without --cpu the type that the caller put in values stays as it is; --boot-speed
            // below works the same way.
            if (parser.isSet(name)) {
                const auto type = cpuOption(value);
                if (!type)
                    return cpuOptionError();
                values.cpuType = *type;
            }
            return QString();
        case CommonOption::Debug:
            values.debug = parser.isSet(name);
            return QString();
        case CommonOption::Log:
        case CommonOption::Capture:
            // Catches --log= and the like. Without the option an empty name is stored, which
            // openCaptureOption takes as no capture.
            if (parser.isSet(name) && value.isEmpty())
                return QStringLiteral("--%1 needs a file name").arg(name);
            (option == CommonOption::Log ? values.log : values.capture) = value;
            return QString();
        case CommonOption::BootSpeed:
            if (parser.isSet(name)) {
                const auto bps = bootSpeedOption(value);
                if (!bps)
                    return bootSpeedOptionError(QStringLiteral("--boot-speed"));
                values.bootSpeed = *bps;
            }
            return QString();
    }
    return QString();
}

}  // namespace nv7cli
