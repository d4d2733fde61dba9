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

struct Menu {
    const char* usage;
    const nv7::HiddenMenu& table;
    bool boot;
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
    "                 \"ログを保存...\" does; a save that fails makes the exit status 1\n"
    "  --capture FILE record every event of the serial link and the log lines, with\n"
    "                 their times, as the run goes (access codes as **)\n"
    "\n"
    "To walk the boot program by hand: \"maint boot\" switches the R/W to it, then\n"
    "\"nv7update-cli boot ...\" runs the engineering menu's commands; see\n"
    "'nv7update-cli boot --help'.\n"
    "Exit status: 0 every COMMAND OK, 1 one NG (the run stops there), 2 usage error,\n"
    "malformed NV7UPDATE_PORTS or no such port.";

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
    "  --boot-speed BPS  select-bit-rate and command-check: the new bit rate, 9600,\n"
    "                 19200 (default), 38400, 57600 or 115200\n"
    "  --cpu NAME     the R/W's microcontroller: {cpu-names}\n"
    "  --debug        also show the transmit and receive lines (memory-read's data)\n"
    "  --log FILE     at the end, also after NG, save the log lines as the window's\n"
    "                 \"ログを保存...\" does; a save that fails makes the exit status 1\n"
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
    "runs), malformed NV7UPDATE_PORTS or no such port.";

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
    text += QStringLiteral("The menu item \"%1\": %2.\n")
                .arg(QString::fromUtf8(item.caption), QString::fromUtf8(item.summary));
    if (*item.detail)
        text += QString::fromUtf8(item.detail) + QLatin1Char('\n');
    text += QStringLiteral("'nv7update-cli %1 --help' lists the options.")
                .arg(QLatin1String(menu.command()));
    return text;
}

bool anyNamed(const std::vector<const nv7::MenuItem*>& items,
              std::initializer_list<const char*> wanted) {
    return std::any_of(items.begin(), items.end(), [&](const nv7::MenuItem* item) {
        return std::any_of(wanted.begin(), wanted.end(),
                           [&](const char* name) { return qstrcmp(item->command, name) == 0; });
    });
}

std::variant<MenuRequest, int> parseMenu(const Menu& menu, const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("COM<n>"));
    const QCommandLineOption cpu(QStringLiteral("cpu"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption debug(QStringLiteral("debug"), QString());
    const QCommandLineOption log(QStringLiteral("log"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption scanMode(QStringLiteral("scan-mode"), QString());
    const QCommandLineOption speed(QStringLiteral("speed"), QString(), QStringLiteral("BPS"));
    const QCommandLineOption bootSpeed(QStringLiteral("boot-speed"), QString(),
                                       QStringLiteral("BPS"));
    const QCommandLineOption capture(QStringLiteral("capture"), QString(), QStringLiteral("FILE"));
    parser.addOptions({help, port, cpu, debug, log, capture});
    if (menu.boot)
        parser.addOptions({speed, bootSpeed});
    else
        parser.addOption(scanMode);
    const QString error =
        parseOptions(parser, QLatin1String(menu.command()), arguments, {}, /*positionals=*/true);
    if (!error.isEmpty())
        return usageError(error, menu.usage);

    MenuRequest options;
    std::vector<const nv7::MenuItem*> items;
    for (const QString& name : parser.positionalArguments()) {
        const nv7::MenuItem* item = menu.table.ItemForCommand(name);
        if (!item)
            return usageError(
                QStringLiteral("unknown %1 command '%2'").arg(QLatin1String(menu.command()), name),
                menu.usage);
        items.push_back(item);
        options.commands << name;
    }
    if (parser.isSet(help)) {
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
    const auto number = portNumberOption(parser.value(port));
    if (!number)
        return usageError(QStringLiteral("--port COM<n> is required (n from 1 to 255)"),
                          menu.usage);
    options.port = *number;
    if (parser.isSet(cpu)) {
        const auto type = cpuOption(parser.value(cpu));
        if (!type)
            return usageError(cpuOptionError(), menu.usage);
        options.cpuType = *type;
    }
    options.debug = parser.isSet(debug);
    options.log = parser.value(log);
    if (parser.isSet(log) && options.log.isEmpty())
        return usageError(QStringLiteral("--log needs a file name"), menu.usage);
    options.capture = parser.value(capture);
    if (parser.isSet(capture) && options.capture.isEmpty())
        return usageError(QStringLiteral("--capture needs a file name"), menu.usage);
    if (menu.boot) {
        if (parser.isSet(speed)) {
            const auto bps = bootSpeedOption(parser.value(speed));
            if (!bps)
                return usageError(bootSpeedOptionError(QStringLiteral("--speed")), menu.usage);
            options.speed = *bps;
        }
        if (parser.isSet(bootSpeed)) {
            const auto bps = bootSpeedOption(parser.value(bootSpeed));
            if (!bps)
                return usageError(bootSpeedOptionError(QStringLiteral("--boot-speed")), menu.usage);
            if (!anyNamed(items, {"select-bit-rate", "command-check"}))
                return usageError(QStringLiteral("--boot-speed belongs to select-bit-rate and "
                                                 "command-check"),
                                  menu.usage);
            options.bootSpeed = *bps;
        }
    } else {
        options.scanMode = parser.isSet(scanMode);
        if (options.scanMode && !anyNamed(items, {"fact-init"}))
            return usageError(QStringLiteral("--scan-mode belongs to fact-init"), menu.usage);
    }
    return options;
}

// Opens the port as the first item of the menu would find it: maint with the
// item "Open", boot at the speed the boot program runs at, unless the first
// command opens it itself.
bool openFirst(const Menu& menu, const MenuRequest& request, nv7::TFlashWrRXCont& cont,
               nv7::MenuSession& session) {
    const QString& first = request.commands.front();
    if (!menu.boot) {
        if (first == QLatin1String("open"))
            return true;
        return session.Run(QStringLiteral("Open1"));
    }
    if (first == QLatin1String("bit-rate") || first == QLatin1String("command-check"))
        return true;
    cont.CommX1().setBaudRate(request.speed);
    const bool opened = cont.OpenPort(static_cast<std::uint8_t>(request.port));
    cont.RxClear();
    return opened;
}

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
    const auto wire = openCaptureOption(request.capture, {portName}, &captureStatus);
    if (captureStatus != kExitOk)
        return captureStatus;
    LinkSession session(request.debug, wire.get());
    session.SetCpuType(request.cpuType);
    const int status = runMenuItems(which, request, session.cont());
    session.cont().ClosePort();
    if (request.log.isEmpty())
        return status;
    return saveRunLog(request.log, portName, session.console().loggedLines(), status);
}

Menu menuOf(EngineerMenu which) {
    if (which == EngineerMenu::Boot)
        return Menu{kBootUsage, nv7::EngineeringMenuItems(), true};
    return Menu{kMaintUsage, nv7::SettingsMenuItems(), false};
}

}  // namespace

QString bootFailureReason(const nv7::TFlashWrRXCont& cont) {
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
    const Menu menu = menuOf(which);
    return runTableItems(menu.table, menu.boot, request, cont);
}

int runTableItems(const nv7::HiddenMenu& table, bool boot, const MenuRequest& request,
                  nv7::TFlashWrRXCont& cont) {
    const Menu menu{"", table, boot};
    choosePort(cont, request.port);
    chooseBootBitRate(cont, request.bootSpeed);
    // The engineering menu's lines are written for the debug display.
    if (menu.boot)
        cont.fDispDebugInfo = true;
    nv7::ControllerLog log(cont);
    nv7::MenuSession session(menu.table, cont, log);
    session.settings.scanMode = request.scanMode;
    if (request.commands.isEmpty() || !openFirst(menu, request, cont, session))
        return kExitFailed;
    for (const QString& name : request.commands) {
        const nv7::MenuItem* item = menu.table.ItemForCommand(name);
        if (!item)
            return kExitUsageError;
        if (!session.Run(*item)) {
            QString line =
                QStringLiteral("nv7update-cli: %1 %2: NG").arg(QLatin1String(menu.command()), name);
            if (menu.boot)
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
