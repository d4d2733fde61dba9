// nv7update-cli find: the search of the start-up flow, on one port or on
// every port, and what it found.
#include <variant>

#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "cli/LinkSession.h"
#include "cli/RunLog.h"
#include "link/FlashWrConfig.h"
#include "platform/PortNames.h"

namespace nv7cli {

namespace {

const char kFindUsage[] =
    "usage: nv7update-cli find [--port COM<n> | --all] [--debug] [--cpu {cpu-choices}]\n"
    "                          [--log FILE] [--capture FILE]\n"
    "Looks for the R/W as the program does at start-up and reports the port, speed,\n"
    "ROM version and model it found and whether it may be updated.\n"
    "\n"
    "  --port COM<n>  search this port at {one-port-speeds} bit/s\n"
    "  --all          search every present port in the port list's order, at "
    "{all-ports-speeds} bit/s each\n"
    "  --debug        show the debug, transmit and receive lines of the log\n"
    "  --cpu NAME     the R/W's microcontroller: {cpu-names}\n"
    "  --log FILE     at the end save the log lines as the window's \"ログを保存...\" does;\n"
    "                 a save that fails makes the exit status 3 where it would be 0\n"
    "  --capture FILE record every event of the serial link and the log lines, with\n"
    "                 their times, as the run goes (access codes as **)\n"
    "Without --port or --all the port list's preselection is searched: COM1 when\n"
    "present, else the first port of the list.\n"
    "Exit status: 0 found and supported, 1 not found or not supported, 2 usage error,\n"
    "malformed NV7UPDATE_PORTS or no such port, 3 found but output lost: standard\n"
    "output, --log or --capture stopped on a failed write.";

// port and all are never both set in a parsed request. A port of 0 means that --port was not
// given, and with all false as well the preselected row is searched.
struct FindOptions : CommonValues {
    bool all = false;
};

std::variant<FindOptions, int> parseFindOptions(const QStringList& arguments) {
    using Option = CommonOption;
    const CommonOptions common(
        kFindUsage, PortUse::Optional,
        {Option::Port, Option::Debug, Option::Cpu, Option::Log, Option::Capture});
    QCommandLineParser parser;
    const QCommandLineOption all(QStringLiteral("all"), QString());
    parser.addOption(all);
    if (const auto status = common.parse(parser, QStringLiteral("find"), arguments))
        return *status;
    if (common.printedHelp(parser))
        return kExitOk;
    FindOptions options;
    options.all = parser.isSet(all);
    // The port is left out of this first check on purpose. With "--all --port" and a bad name the
    // user is told that the two exclude each other, not that the name is bad; for the same reason
    // the test below asks whether --port was given and not for its value.
    if (const auto status = common.check(
            parser, {Option::Debug, Option::Log, Option::Capture, Option::Cpu}, options))
        return *status;
    if (options.all && common.given(parser, Option::Port))
        return usageError(QStringLiteral("--port and --all exclude each other"), kFindUsage);
    if (const auto status = common.check(parser, {Option::Port}, options))
        return *status;
    return options;
}

// The dialog preselects the row of the port the controller is set to.
QString preselectedRow(const QStringList& rows, const QString& configuredPort) {
    // rows must not be empty, even when the configured port is among them: the argument of
    // value_or is worked out in either case. runFindCommand has ended before this if no port is
    // present.
    return rowOfPort(rows, configuredPort).value_or(rows.first());
}

QString yesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// Reads the results off the controller, so it has to follow the search and EvaluateScan. Port,
// speed, version and model are shown only after a find, while LinkReady is shown in both cases,
// with its message when it is no.
void report(LinkSession& session, bool found) {
    nv7::TFlashWrRXCont& cont = session.cont();
    ConsoleOperator& console = session.console();
    console.printLine(QStringLiteral("Found: ") + yesNo(found));
    if (found) {
        console.printLine(QStringLiteral("Port: ") + nv7::PortNameOf(cont.FlashWrConfig.Port));
        console.printLine(QStringLiteral("Speed: %1").arg(cont.FlashWrConfig.BaudRate));
        console.printLine(QStringLiteral("ROM version: ") + nv7::ShownText(cont.RomVersion.data()));
        // The R/W pads the model name with blanks.
        console.printLine(QStringLiteral("Model: ") +
                          nv7::ShownText(cont.ModelName.data()).trimmed());
    }
    console.printLine(QStringLiteral("LinkReady: ") + yesNo(cont.LinkReady));
    if (!cont.LinkReady)
        console.printLine(QStringLiteral("LinkMessage: ") + cont.LinkMessage);
}

}  // namespace

int runFindCommand(const QStringList& arguments) {
    const auto parsed = parseFindOptions(arguments);
    if (const int* status = std::get_if<int>(&parsed))
        return *status;
    const FindOptions& options = std::get<FindOptions>(parsed);
    if (const int status = portsVariableError())
        return status;

    // Read once and used for the checks, the preselection and the search, so all of them work on
    // the same list even if a port comes or goes meanwhile.
    const QStringList rows = presentPortRows();
    if (rows.isEmpty()) {
        printError(QStringLiteral("nv7update-cli: no serial port present"));
        return kExitFailed;
    }
    // Without --port, the preselected row.
    const QString portName = options.port ? nv7::PortNameOf(options.port) : QString();
    // Set here for --port, later for the preselection, and left empty for --all, which searches
    // the whole list.
    std::optional<QString> row;
    if (options.port) {
        if (const int status = missingPortError(rows, portName))
            return status;
        row = rowOfPort(rows, portName);
    }
    // Without --port the search may open any of them.
    QStringList portsInUse;
    for (const QString& present : rows)
        portsInUse << nv7::PortNameOfRow(present);
    // With rows for COM3 and COM9, --port COM9 narrows the list to COM9. Otherwise both stay, also
    // for the preselection: which row that is depends on the controller, which does not exist yet,
    // and the output files are checked first.
    if (row)
        portsInUse = QStringList{portName};
    if (const int status = outputOnPortError(QStringLiteral("--log"), options.log, portsInUse))
        return status;
    int captureStatus = kExitOk;
    // Declared before the session so that it outlives it; the session's port and memo keep using
    // it.
    const auto wire = openCaptureOption(options.capture, portsInUse, &captureStatus);
    if (captureStatus != kExitOk)
        return captureStatus;
    LinkSession session(options.debug, wire.get());
    session.SetCpuType(options.cpuType);
    // Only now is there a controller to name the port it is set to. The row it leads to goes
    // through the same check as a port given by name.
    if (!options.all && !row) {
        row = preselectedRow(rows, session.cont().CurrentPortName());
        if (const int status = missingPortError(rows, nv7::PortNameOfRow(*row)))
            return status;
    }
    // row holds a value whenever all is false: either --port set it or the block above did.
    const bool found = options.all ? session.FindOnPorts(rows) : session.FindOnPort(*row);
    // Called after a failed search too, since report and the exit status both read LinkReady.
    session.EvaluateScan(found);
    report(session, found);
    // Finding the R/W is not enough: one that is found but not LinkReady still ends with 1.
    const int status = found && session.cont().LinkReady ? kExitOk : kExitFailed;
    if (options.log.isEmpty())
        return status;
    // The port searched last, as the window's saved log would name it.
    return saveRunLog(options.log, session.cont().CurrentPortName(),
                      session.console().loggedLines(), status);
}

}  // namespace nv7cli
