// nv7update-cli maint and boot: the items of the hidden settings menu and of
// the hidden engineering menu, from the menus' own tables. An item's exit
// status is its step's result.
#include "cli/EngineerCommands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <variant>
#include <vector>

#include "boot/BootTexts.h"
#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/ConsoleServices.h"
#include "cli/ExitCodes.h"
#include "cli/LinkSession.h"
#include "cli/RunLog.h"
#include "flows/ControllerLog.h"
#include "flows/HiddenMenu.h"
#include "platform/PortNames.h"

namespace nv7cli {

namespace {

// Pairs a menu's usage text with its table, so that parsing, help and running can be written once
// for both menus. The table is held by reference and not copied: it has to outlive every Menu made
// from it, while the Menu itself may be a temporary.
struct Menu {
    const char* usage;
    const nv7::HiddenMenu& table;
    const char* command() const { return table.command; }
};

Menu menuOf(EngineerMenu which);

const char kMaintUsage[] =
    "usage: nv7update-cli maint --port COM<n> [--cpu {cpu-choices}] [--scan-mode]\n"
    "                           [--debug] [--log FILE] [--capture FILE]\n"
    "                           COMMAND [COMMAND ...]\n"
    "       nv7update-cli maint [COMMAND] --help\n"
    "Runs items of the hidden settings menu on the R/W, in the order given, as the\n"
    "window does: the same handlers and the same log lines. Every run first opens\n"
    "the port as the item \"Open\" does (at 19200 bit/s); a COMMAND \"open\" given\n"
    "first takes its place.\n"
    "\n"
    "  --port COM<n>  the port, as NV7UPDATE_PORTS or the system numbers it\n"
    "  --cpu NAME     the R/W's microcontroller: {cpu-names}\n"
    "  --scan-mode    fact-init: initialise with the scan-mode byte\n"
    "  --debug        show the debug, transmit and receive lines of the log\n"
    "  --log FILE     at the end, also after NG, save the log lines as the window's\n"
    "                 \"ログを保存...\" does; a save that fails makes the exit status 3\n"
    "                 where it would be 0\n"
    "  --capture FILE record every event of the serial link and the log lines, with\n"
    "                 their times, as the run goes (access codes as **)\n"
    "\n"
    "To walk the boot program by hand: \"maint boot\" switches the R/W to it, then\n"
    "\"nv7update-cli boot ...\" runs the engineering menu's commands; see\n"
    "'nv7update-cli boot --help'.\n"
    "Exit status: 0 every COMMAND OK, 1 one NG (the run stops there), 2 usage error,\n"
    "malformed NV7UPDATE_PORTS or no such port, 3 every COMMAND OK but output lost:\n"
    "standard output, --log or --capture stopped on a failed write.";

const char kBootUsage[] =
    "usage: nv7update-cli boot --port COM<n> [--speed BPS] [--boot-speed BPS]\n"
    "                          [--cpu {cpu-choices}] [--debug] [--log FILE]\n"
    "                          [--capture FILE] COMMAND [COMMAND ...]\n"
    "       nv7update-cli boot [COMMAND] --help\n"
    "Runs items of the hidden engineering menu, each one boot-mode command, in the\n"
    "order given, with the menu's handlers and lines; the OK and data lines show as\n"
    "in the window with its debug display on. Nothing retries or resets the boot\n"
    "program: it stays in the state the last command left, also between runs.\n"
    "\n"
    "  --port COM<n>  the port, as NV7UPDATE_PORTS or the system numbers it\n"
    "  --speed BPS    the port speed the boot program runs at now: 19200 (default)\n"
    "                 until a select-bit-rate, then the rate it selected; not used\n"
    "                 when the first COMMAND is bit-rate or command-check, which open\n"
    "                 the port at 19200 themselves\n"
    "  --boot-speed BPS  select-bit-rate and command-check: the new bit rate, "
    "{boot-bit-rates}\n"
    "  --cpu NAME     the R/W's microcontroller: {cpu-names}\n"
    "  --debug        also show the transmit and receive lines (memory-read's data)\n"
    "  --log FILE     at the end, also after NG, save the log lines as the window's\n"
    "                 \"ログを保存...\" does; a save that fails makes the exit status 3\n"
    "                 where it would be 0\n"
    "  --capture FILE record every event of the serial link and the log lines, with\n"
    "                 their times, as the run goes (access codes as **)\n"
    "\n"
    "The order an engineer uses, one run or several (the R/W stays in boot mode):\n"
    "  nv7update-cli maint --port COM9 boot\n"
    "  nv7update-cli boot --port COM9 bit-rate support-device device-select\n"
    "  nv7update-cli boot --port COM9 --boot-speed 38400 select-bit-rate\n"
    "  nv7update-cli boot --port COM9 --speed 38400 erase-status id-check user-area-sum\n"
    "Switch the R/W off and on to leave boot mode.\n"
    "Exit status: 0 every COMMAND OK, 1 one NG (the run stops there), 2 usage error\n"
    "(also a COMMAND that sends nothing, such as version or read-status: nothing\n"
    "runs), malformed NV7UPDATE_PORTS or no such port, 3 every COMMAND OK but output\n"
    "lost: standard output, --log or --capture stopped on a failed write.";

// Items without a command name stay out of the list, since nothing on the command line could call
// them. The width -22 pads a name on its right: "bit-rate" (8 characters) gets 14 blanks, then the
// blank of the format. A name longer than 22 is not cut, it only pushes its summary to the right.
QString listing(const Menu& menu) {
    QString text = usageText(menu.usage) + QStringLiteral("\n\ncommands:\n");
    for (const nv7::MenuItem& item : menu.table.items) {
        if (!item.command)
            continue;
        text += QStringLiteral("  %1 %2\n")
                    .arg(QString::fromUtf8(item.command), -22)
                    .arg(QString::fromUtf8(item.summary));
    }
    text += QStringLiteral("\n'nv7update-cli %1 COMMAND --help' describes one command.")
                .arg(QLatin1String(menu.command()));
    return text;
}

QString description(const Menu& menu, const nv7::MenuItem& item) {
    QString text = QStringLiteral("usage: nv7update-cli %1 --port COM<n> [options] %2\n")
                       .arg(QLatin1String(menu.command()), QLatin1String(item.command));
    // Both texts go in with one arg call, so a percent sign and digit inside a caption would not
    // be taken for a place to fill.
    text += QStringLiteral("The menu item \"%1\": %2.\n")
                .arg(QString::fromUtf8(item.caption), QString::fromUtf8(item.summary));
    // detail must be a valid string: an empty one means there is nothing more to say, and its line
    // is left out.
    if (*item.detail)
        text += QString::fromUtf8(item.detail) + QLatin1Char('\n');
    text += QStringLiteral("'nv7update-cli %1 --help' lists the options.")
                .arg(QLatin1String(menu.command()));
    return text;
}

// "a", "a and b", "a, b and c".
QString commandNames(const std::vector<const nv7::MenuItem*>& items) {
    QStringList names;
    for (const nv7::MenuItem* item : items)
        names << QString::fromUtf8(item->command);
    // takeLast needs at least one name; parseMenu asks for owners' names only after finding their
    // list not empty. With a, b and c it takes c off and the rest joins as "a, b", giving "a, b
    // and c". With a alone nothing is left to join and a comes back as it is.
    const QString last = names.takeLast();
    return names.isEmpty() ? last
                           : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// An option that belongs to some items: the error when none of them is given.
QString belongsError(const char* option, const std::vector<const nv7::MenuItem*>& given,
                     const std::vector<const nv7::MenuItem*>& owners) {
    // Items are compared by address, not by name. That works because both lists point into the
    // same table, so they must never come from two different ones.
    const bool any = std::any_of(given.begin(), given.end(), [&](const nv7::MenuItem* item) {
        return std::find(owners.begin(), owners.end(), item) != owners.end();
    });
    // One owner among the given commands is enough: "bit-rate select-bit-rate" may carry
    // --boot-speed although only the second takes it.
    if (any)
        return QString();
    return QStringLiteral("%1 belongs to %2").arg(QLatin1String(option), commandNames(owners));
}

// Gives either a checked request or the exit status to end with, its message already printed. The
// order decides which error a user sees first: option syntax, unknown names, help, no command,
// commands that send nothing, then the option values. No port is touched here.
std::variant<MenuRequest, int> parseMenu(const Menu& menu, const QStringList& arguments) {
    using Option = CommonOption;
    const nv7::HiddenMenu& table = menu.table;
    const auto bootSpeedItems = table.CommandsWith(nv7::kTakesBootSpeed);
    const auto scanModeItems = table.CommandsWith(nv7::kTakesScanMode);
    std::vector<Option> taken{Option::Port, Option::Cpu, Option::Debug, Option::Log,
                              Option::Capture};
    // A menu accepts --boot-speed, --speed or --scan-mode only if its table has a use for it. The
    // later reads of these options sit behind the same conditions, and the two must be kept in
    // step.
    if (!bootSpeedItems.empty())
        taken.push_back(Option::BootSpeed);
    const CommonOptions common(menu.usage, PortUse::Required, taken);
    QCommandLineParser parser;
    const QCommandLineOption scanMode(QStringLiteral("scan-mode"), QString());
    const QCommandLineOption speed(QStringLiteral("speed"), QString(), QStringLiteral("BPS"));
    if (table.bootProgram)
        parser.addOption(speed);
    if (!scanModeItems.empty())
        parser.addOption(scanMode);
    if (const auto status = common.parse(parser, QLatin1String(menu.command()), arguments,
                                         /*positionals=*/true))
        return *status;

    MenuRequest options;
    std::vector<const nv7::MenuItem*> items;
    // Names are looked up before help is answered, so an unknown name is a usage error even beside
    // --help. A name given twice is kept twice and its item runs twice.
    for (const QString& name : parser.positionalArguments()) {
        const nv7::MenuItem* item = table.ItemForCommand(name);
        if (!item)
            return usageError(
                QStringLiteral("unknown %1 command '%2'").arg(QLatin1String(menu.command()), name),
                menu.usage);
        items.push_back(item);
        options.commands << name;
    }
    // Answered ahead of common.check and of the demand for a command, so "maint --help" needs
    // neither. Without a name the whole list is printed, otherwise one description for each name
    // in the order given.
    if (common.helpWanted(parser)) {
        if (items.empty())
            printLine(listing(menu));
        for (const nv7::MenuItem* item : items)
            printLine(description(menu, *item));
        return kExitOk;
    }
    if (items.empty())
        return usageError(QStringLiteral("a COMMAND is required"), menu.usage);
    // Refused before the port opens: an OK from it would say nothing about the R/W.
    for (const nv7::MenuItem* item : items) {
        if (nv7::SendsNothing(*item))
            return usageError(QStringLiteral("%1 %2: the menu item sends nothing to the R/W; "
                                             "there is nothing to run")
                                  .arg(QLatin1String(menu.command()), QLatin1String(item->command)),
                              menu.usage);
    }
    if (const auto status = common.check(
            parser, {Option::Port, Option::Cpu, Option::Debug, Option::Log, Option::Capture},
            options))
        return *status;
    // --speed is known to the parser only for a boot program's menu, so the table is tested before
    // the parser is asked. Without the option, options.speed keeps the default bit rate of
    // TFlashWrConfig.
    if (table.bootProgram && parser.isSet(speed)) {
        const auto bps = bootSpeedOption(parser.value(speed));
        if (!bps)
            return usageError(bootSpeedOptionError(QStringLiteral("--speed")), menu.usage);
        options.speed = *bps;
    }
    if (!bootSpeedItems.empty()) {
        // The value is checked before its owner, so a bad rate is reported even when no given
        // command would use it.
        if (const auto status = common.check(parser, {Option::BootSpeed}, options))
            return *status;
        const QString error = belongsError("--boot-speed", items, bootSpeedItems);
        // The error text is worked out in any case but counts only when the option was really
        // given; without it, commands that take no boot speed pass.
        if (common.given(parser, Option::BootSpeed) && !error.isEmpty())
            return usageError(error, menu.usage);
    }
    if (!scanModeItems.empty()) {
        options.scanMode = parser.isSet(scanMode);
        const QString error = belongsError("--scan-mode", items, scanModeItems);
        if (options.scanMode && !error.isEmpty())
            return usageError(error, menu.usage);
    }
    return options;
}

// Opens the port as the first item of the menu would find it, unless that
// item opens it itself: a boot program's menu at the speed it runs at, any
// other with its own item that opens the port ("Open").
bool openFirst(const nv7::HiddenMenu& table, const MenuRequest& request, nv7::TFlashWrRXCont& cont,
               nv7::MenuSession& session) {
    // front() needs a command in the request; runTableItems tests for that before it calls here.
    const nv7::MenuItem* first = table.ItemForCommand(request.commands.front());
    // The item will open the port when its turn comes, so "maint open boot" opens it once and not
    // twice.
    if (first && first->Has(nv7::kOpensPort))
        return true;
    if (!table.bootProgram) {
        const auto openers = table.CommandsWith(nv7::kOpensPort);
        // The opener runs through the session like a command of its own, and its NG ends the run
        // before the first command given. A table without such an item cannot open the port and
        // fails here.
        return !openers.empty() && session.Run(*openers.front());
    }
    // The speed must be set before the port opens. With "--speed 38400 erase-status" the port
    // opens at 38400, the rate an earlier select-bit-rate left the boot program at; at 19200 the
    // two would not understand each other.
    cont.CommX1().setBaudRate(request.speed);
    const bool opened = cont.OpenPort(static_cast<std::uint8_t>(request.port));
    // Clearing comes after the open and is done whether or not it succeeded, which is why the
    // result is kept aside first.
    cont.RxClear();
    return opened;
}

// Arguments, the port list and both output files are checked before the session exists, so a
// refused run sends nothing to the R/W. Each check returns 0 to go on or the exit status to end
// with.
int runMenu(EngineerMenu which, const QStringList& arguments) {
    const auto parsed = parseMenuArguments(which, arguments);
    if (const int* status = std::get_if<int>(&parsed))
        return *status;
    const MenuRequest& request = std::get<MenuRequest>(parsed);
    if (const int status = portsVariableError())
        return status;
    const QString portName = nv7::PortNameOf(request.port);
    if (const int status = missingPortError(presentPortRows(), portName))
        return status;
    if (const int status = outputOnPortError(QStringLiteral("--log"), request.log, {portName}))
        return status;
    int captureStatus = kExitOk;
    // The status comes back apart from the pointer because a null wire is also a normal result:
    // LinkSession takes it as no capture. wire is declared before session and so destroyed after
    // it, as the session's port and memo write to it until they go.
    const auto wire = openCaptureOption(request.capture, {portName}, &captureStatus);
    if (captureStatus != kExitOk)
        return captureStatus;
    LinkSession session(request.debug, wire.get());
    // Has to come before the items run: runMenuItems takes the CPU type from the controller and
    // does not set it from the request.
    session.SetCpuType(request.cpuType);
    const int status = runMenuItems(which, request, session.cont());
    // Closed after NG as well, and before the log is saved. The items' status goes on to
    // saveRunLog, so a failed run still leaves its log.
    session.cont().ClosePort();
    if (request.log.isEmpty())
        return status;
    return saveRunLog(request.log, portName, session.console().loggedLines(), status);
}

Menu menuOf(EngineerMenu which) {
    if (which == EngineerMenu::Boot)
        return Menu{kBootUsage, nv7::EngineeringMenuItems()};
    return Menu{kMaintUsage, nv7::SettingsMenuItems()};
}

}  // namespace

QString bootFailureReason(const nv7::TFlashWrRXCont& cont) {
    // The test is whether there is a code, not what its value is. It comes first because a code is
    // the most exact answer; silence is tested next, and what remains is an answer that was not
    // the boot program's.
    if (const auto code = cont.BootErrorCode()) {
        return QCoreApplication::translate("EngineerCommands", "error code %1 (%2)")
            .arg(nv7::HexDigits(*code, 2), nv7::BootErrorText(*code));
    }
    if (!cont.BootAnswered()) {
        return QCoreApplication::translate(
            "EngineerCommands",
            "no answer: the R/W is not in boot mode (\"nv7update-cli maint boot\" switches it "
            "there), or its boot program runs at another speed than --speed");
    }
    return QCoreApplication::translate(
        "EngineerCommands",
        "the answer is no reply of the boot program: is the R/W in boot mode? (\"nv7update-cli "
        "maint boot\" switches it there)");
}

std::variant<MenuRequest, int> parseMenuArguments(EngineerMenu which,
                                                  const QStringList& arguments) {
    return parseMenu(menuOf(which), arguments);
}

int runMenuItems(EngineerMenu which, const MenuRequest& request, nv7::TFlashWrRXCont& cont) {
    return runTableItems(menuOf(which).table, request, cont);
}

// Sets the controller up from the request, opens the port, then runs the items one by one in a
// single session, so each finds the state the one before it left. The caller closes the port.
int runTableItems(const nv7::HiddenMenu& table, const MenuRequest& request,
                  nv7::TFlashWrRXCont& cont) {
    // Port and bit rate go through the choose functions, which change the console's record and
    // bring the controller's copy into line. Written to the controller alone, the two could
    // differ.
    choosePort(cont, request.port);
    chooseBootBitRate(cont, request.bootSpeed);
    // The boot program's lines are written for the debug display.
    if (table.bootProgram)
        cont.fDispDebugInfo = true;
    nv7::ControllerLog log(cont);
    nv7::MenuSession session(table, cont, log);
    session.settings.scanMode = request.scanMode;
    // The empty test must stay on the left, since openFirst reads the first command.
    if (request.commands.isEmpty() || !openFirst(table, request, cont, session))
        return kExitFailed;
    for (const QString& name : request.commands) {
        const nv7::MenuItem* item = table.ItemForCommand(name);
        // parseMenu lets no unknown name through, so this meets only requests built elsewhere. The
        // names before it have already run by then.
        if (!item)
            return kExitUsageError;
        // The first NG ends the run and later commands are not tried, as they may depend on this
        // one. A failed id-check prints "nv7update-cli: boot id-check: NG: " and the reason, read
        // from the controller before anything else is sent that could replace it.
        if (!session.Run(*item)) {
            QString line =
                QStringLiteral("nv7update-cli: %1 %2: NG").arg(QLatin1String(table.command), name);
            if (table.bootProgram)
                line += QStringLiteral(": ") + bootFailureReason(cont);
            printError(line);
            return kExitFailed;
        }
    }
    return kExitOk;
}

int runMaintCommand(const QStringList& arguments) {
    return runMenu(EngineerMenu::Maint, arguments);
}

int runBootCommand(const QStringList& arguments) {
    return runMenu(EngineerMenu::Boot, arguments);
}

}  // namespace nv7cli
