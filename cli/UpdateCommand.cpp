// nv7update-cli update: what the window does after Open on one port, then
// the update command, running the window's own update sequence.
#include <variant>

#include "app/flows/UpdateSequence.h"
#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/ConsoleUpdateUi.h"
#include "cli/ExitCodes.h"
#include "cli/LinkSession.h"
#include "platform/PortNames.h"

namespace nv7cli {

namespace {

const char kUpdateUsage[] =
    "usage: nv7update-cli update --port COM<n> [--rewrite [--speed BPS]] [--yes] [--debug]\n"
    "                            [--image FILE] [--cpu rx231|rx630|rx63t]\n"
    "                            [--boot-speed BPS]\n"
    "Looks for the R/W on the port (in re-write mode: opens the port and looks for an\n"
    "interface board) and, when it may be updated, writes the firmware into it.\n"
    "\n"
    "  --port COM<n>  the port, as NV7UPDATE_PORTS or the system numbers it\n"
    "  --rewrite      re-write mode: finish an update that failed while writing\n"
    "  --speed BPS    re-write mode: port speed 9600, 19200 (default), 38400, 115200\n"
    "  --yes          go on at the power-cycle prompt without waiting for Enter\n"
    "  --debug        show the debug, transmit and receive lines of the log\n"
    "  --image FILE   write FILE (\".HEX\" or \".MOT\") instead of the embedded firmware\n"
    "  --cpu NAME     the R/W's microcontroller: rx231 (default), rx630 or rx63t\n"
    "  --boot-speed BPS  boot-mode bit rate for erasing and writing: 9600, 19200\n"
    "                 (default), 38400, 57600 or 115200; the R/W link keeps its speed\n"
    "\n"
    "The power-cycle prompt waits for Enter on standard input; when standard input\n"
    "ends there without --yes, the update stops and ends NG.\n"
    "Exit status: 0 OK, 1 NG or no R/W that may be updated, 2 usage error, malformed\n"
    "NV7UPDATE_PORTS, no such port or unreadable file.";

struct UpdateOptions {
    int port = 0;
    bool rewrite = false;
    std::int32_t speed = 19200;
    bool yes = false;
    bool debug = false;
    QString image;
    int cpuType = 5;
    std::int32_t bootSpeed = 19200;  // the settings dialog's default BPSspeed
};

// The options, or the exit status when the command ends here.
std::variant<UpdateOptions, int> parseUpdateOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("COM<n>"));
    const QCommandLineOption rewrite(QStringLiteral("rewrite"), QString());
    const QCommandLineOption speed(QStringLiteral("speed"), QString(), QStringLiteral("BPS"));
    const QCommandLineOption yes(QStringLiteral("yes"), QString());
    const QCommandLineOption debug(QStringLiteral("debug"), QString());
    const QCommandLineOption image(QStringLiteral("image"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption cpu(QStringLiteral("cpu"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption bootSpeed(QStringLiteral("boot-speed"), QString(),
                                       QStringLiteral("BPS"));
    parser.addOptions({help, port, rewrite, speed, yes, debug, image, cpu, bootSpeed});
    const QString error = parseOptions(parser, QStringLiteral("update"), arguments);
    if (!error.isEmpty())
        return usageError(error, kUpdateUsage);
    if (parser.isSet(help)) {
        printLine(QString::fromUtf8(kUpdateUsage));
        return kExitOk;
    }
    UpdateOptions options;
    const auto number = portNumberOption(parser.value(port));
    if (!number)
        return usageError(QStringLiteral("--port COM<n> is required (n from 1 to 255)"),
                          kUpdateUsage);
    options.port = *number;
    options.rewrite = parser.isSet(rewrite);
    if (parser.isSet(speed)) {
        const auto bps = speedOption(parser.value(speed));
        if (!options.rewrite)
            return usageError(QStringLiteral("--speed belongs to --rewrite; the search tries "
                                             "every speed"),
                              kUpdateUsage);
        if (!bps)
            return usageError(QStringLiteral("--speed must be 9600, 19200, 38400 or 115200"),
                              kUpdateUsage);
        options.speed = *bps;
    }
    options.yes = parser.isSet(yes);
    options.debug = parser.isSet(debug);
    options.image = parser.value(image);
    if (parser.isSet(cpu)) {
        const auto type = cpuOption(parser.value(cpu));
        if (!type)
            return usageError(QStringLiteral("--cpu must be rx231, rx630 or rx63t"), kUpdateUsage);
        options.cpuType = *type;
    }
    if (parser.isSet(bootSpeed)) {
        const auto bps = bootSpeedOption(parser.value(bootSpeed));
        if (!bps)
            return usageError(
                QStringLiteral("--boot-speed must be 9600, 19200, 38400, 57600 or 115200"),
                kUpdateUsage);
        options.bootSpeed = *bps;
    }
    return options;
}

// The port-open flow for the chosen port; true when LinkReady is set.
bool openLink(LinkSession& session, const UpdateOptions& options, const QString& row) {
    bool found = false;
    if (options.rewrite)
        found = session.PrepareRewrite(options.port, options.speed);
    else
        found = session.FindOnPort(row);
    session.EvaluateScan(found);
    if (session.cont().LinkReady)
        return true;
    // An unsupported module has had its message box from the evaluation.
    if (!found)
        session.cont().ShowLinkMessage();
    return false;
}

}  // namespace

int runUpdateCommand(const QStringList& arguments) {
    const auto parsed = parseUpdateOptions(arguments);
    if (const int* status = std::get_if<int>(&parsed))
        return *status;
    const UpdateOptions& options = std::get<UpdateOptions>(parsed);
    if (const int status = portsVariableError())
        return status;

    const QString portName = nv7::PortNameOf(options.port);
    const auto row = rowOfPort(presentPortRows(), portName);
    if (!row) {
        printError(QStringLiteral("nv7update-cli: %1: no such serial port").arg(portName));
        return kExitUsageError;
    }
    LinkSession session(options.debug);
    session.SetCpuType(options.cpuType);
    if (const auto failed = session.LoadImage(options.image))
        return *failed;
    if (!openLink(session, options, *row))
        return kExitFailed;
    // As the settings dialog would have set it; the search leaves it alone.
    session.cont().FlashWrConfig.BPSspeed = options.bootSpeed;

    nv7::UpdateSettings settings;
    nv7::UpdateRunState state;
    ConsoleUpdateUi ui(session.cont(), session.console(), session.pump(), options.yes,
                       readStandardInputLine);
    const bool ok =
        nv7::UpdateSequence(session.cont(), session.console(), ui, settings, state).RunUpdate();
    return ok ? kExitOk : kExitFailed;
}

}  // namespace nv7cli
