// nv7update-cli update: what the window does after Open on one port, then
// the update command, running the window's own update sequence.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <optional>
#include <variant>

#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/ConsoleUpdateUi.h"
#include "cli/EventStream.h"
#include "cli/ExitCodes.h"
#include "cli/LinkSession.h"
#include "cli/ParallelUpdate.h"
#include "cli/RepeatStation.h"
#include "cli/RunLog.h"
#include "flows/ControllerLog.h"
#include "flows/StationSettings.h"
#include "flows/UpdateSequence.h"
#include "link/FlashWrConfig.h"
#include "platform/LogFile.h"
#include "platform/PortNames.h"
#include "platform/Signals.h"

namespace nv7cli {

namespace {

// Also handed to CommonOptions and to the usage errors below. The ranges and defaults written out
// here as numbers, such as 1 to 60 for --gone-after, are not tied to the constants the parser
// checks against, so a change to one needs the other.
const char kUpdateUsage[] =
    "usage: nv7update-cli update --port COM<n> [--port COM<m> ...] [--rewrite [--speed BPS]]\n"
    "                            [--yes] [--debug] [--image FILE] [--cpu {cpu-choices}]\n"
    "                            [--boot-speed BPS] [--log FILE] [--capture FILE]\n"
    "                            [--repeat [--gone-after SECONDS]]\n"
    "                            [--power-cycle-command CMD [--power-cycle-timeout SECONDS]]\n"
    "                            [--record FILE] [--json] [--progress-json]\n"
    "Looks for the R/W on the port (in re-write mode: opens the port and looks for an\n"
    "interface board) and, when it may be updated, writes the firmware into it.\n"
    "\n"
    "  --port COM<n>  the port, as NV7UPDATE_PORTS or the system numbers it; given\n"
    "                 more than once, the R/Ws on those ports are updated in parallel\n"
    "  --rewrite      re-write mode: finish an update that failed while writing\n"
    "  --speed BPS    re-write mode: port speed {link-speeds}\n"
    "  --yes          go on at the power-cycle prompt without waiting for Enter\n"
    "  --debug        show the debug, transmit and receive lines of the log\n"
    "  --image FILE   write FILE (\".HEX\" or \".MOT\") instead of the embedded firmware\n"
    "  --cpu NAME     the R/W's microcontroller: {cpu-names}\n"
    "  --boot-speed BPS  boot-mode bit rate for erasing and writing: {boot-bit-rates}; "
    "the R/W link keeps its speed\n"
    "  --log FILE     at the end, also after NG, save the log lines as the window's\n"
    "                 \"ログを保存...\" does; a save that fails makes the exit status 3\n"
    "  --capture FILE record every event of the serial link and the log lines, with\n"
    "                 their times, as the run goes (access codes as **)\n"
    "  --repeat       a station: after each unit's result, wait until that R/W has\n"
    "                 left the port (silent for a few seconds, or its device gone),\n"
    "                 then until a new one answers, and update it; one port only.\n"
    "                 SIGINT or SIGTERM ends it once the running unit has finished;\n"
    "                 then the session's counts are printed, and the exit status is\n"
    "                 0 when every unit was OK, 1 otherwise. Another device behind\n"
    "                 the port's path (an adapter plugged in again, a link that\n"
    "                 points elsewhere) is a new unit at once\n"
    "  --gone-after SECONDS  --repeat: the silence after which a unit counts as\n"
    "                 gone, 1 to 60 (default 3)\n"
    "  --power-cycle-command CMD  run CMD (a program and its arguments, blanks inside\n"
    "                 one in double quotes; no shell) in place of the power-cycle prompt, with\n"
    "                 the port in NV7_PORT (COM<n>) and NV7_PORT_PATH (its device);\n"
    "                 a status other than 0, a crash or no end in time ends the update NG\n"
    "  --power-cycle-timeout SECONDS  CMD's time limit, 1 to 3600 (default 10)\n"
    "  --record FILE  append the unit's record (CSV) to FILE instead of\n"
    "                 ~/.local/share/nv7update/records.csv; a record that cannot be\n"
    "                 written makes the exit status 1\n"
    "  --json         also print the record as one JSON object, a line of its own\n"
    "  --progress-json  one port: standard output carries only JSON objects, one a\n"
    "                 line (log lines, steps, progress, the power-cycle prompt, the\n"
    "                 record, the verdict, the counts), for a supervisor; a line on\n"
    "                 standard input answers the power-cycle prompt\n"
    "\n"
    "The power-cycle prompt waits for Enter on standard input; when standard input\n"
    "ends there without --yes, the update stops and ends NG.\n"
    "Interrupting an update on one port (Ctrl+C, SIGTERM) breaks off what runs:\n"
    "the search ends the run; a step of the update ends as its failure would, and\n"
    "the run goes on to restore the link and ends NG with the advice (that of the\n"
    "re-write mode once the R/W has left its firmware) and the record (failed\n"
    "step broken_off); a second interrupt breaks off the restore. --log still\n"
    "saves the log, and the exit status is 1.\n"
    "\n"
    "Several ports (each at most once, --yes or --power-cycle-command required): one nv7update-cli "
    "per port\n"
    "runs at the same time with the other options; each line it prints starts with\n"
    "its port (\"[COM1] ...\"), and the run ends with one line per port: the port,\n"
    "OK or NG, its exit status and its seconds. --log FILE then saves one file per\n"
    "port, the port name before the extension: run.log becomes run.COM1.log;\n"
    "--capture FILE likewise.\n"
    "Interrupting the run (SIGINT, SIGTERM) ends every update still running.\n"
    "Exit status: 0 OK (on every port), 1 NG or no R/W that may be updated (on any\n"
    "port), 2 usage error, malformed NV7UPDATE_PORTS, no such port or unreadable file,\n"
    "3 OK but output lost: standard output, --log or --capture stopped on a failed\n"
    "write (told once on standard error and in the log).";

// The defaults of speed and goneAfterSeconds are read from default-built settings objects, so they
// follow a change made there. An empty image stands for the embedded firmware.
struct UpdateOptions : CommonValues {
    bool rewrite = false;
    std::int32_t speed = nv7::TFlashWrConfig{}.BaudRate;
    bool yes = false;
    QString image;
    nv7::PowerCycleCommandSettings powerCycle;
    QString record;  // empty: the default record file
    bool json = false;
    bool progressJson = false;
    QStringList forwarded;  // the options but --port and --log, for one run per port
    bool repeat = false;
    int goneAfterSeconds = nv7::StationSettings{}.unitGoneSeconds;
};

// The options a run on one port of several gets, as they were given.
QStringList forwardedOptions(const QCommandLineParser& parser,
                             const QList<QCommandLineOption>& flags,
                             const QList<QCommandLineOption>& valued) {
    QStringList arguments;
    for (const QCommandLineOption& option : flags) {
        // The first name of an option is the one passed on, after two dashes, so an option
        // forwarded from here must list its long name first.
        if (parser.isSet(option))
            arguments << QStringLiteral("--") + option.names().first();
    }
    for (const QCommandLineOption& option : valued) {
        // Option and value go as two arguments, so a value with blanks, such as a power-cycle
        // command, reaches the child whole. Of an option given twice, value() returns the last.
        if (parser.isSet(option))
            arguments << QStringLiteral("--") + option.names().first() << parser.value(option);
    }
    return arguments;
}

// The options, or the exit status when the command ends here.
std::variant<UpdateOptions, int> parseUpdateOptions(const QStringList& arguments) {
    using Option = CommonOption;
    // The shared options are checked in several calls to common.check, spread between this
    // command's own checks. Parsing stops at the first error, so this order decides which message
    // a command line with several mistakes gets.
    const CommonOptions common(kUpdateUsage, PortUse::Several,
                               {Option::Port, Option::Debug, Option::Cpu, Option::BootSpeed,
                                Option::Log, Option::Capture});
    QCommandLineParser parser;
    const QCommandLineOption rewrite(QStringLiteral("rewrite"), QString());
    const QCommandLineOption speed(QStringLiteral("speed"), QString(), QStringLiteral("BPS"));
    const QCommandLineOption yes(QStringLiteral("yes"), QString());
    const QCommandLineOption image(QStringLiteral("image"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption powerCycleCommand(QStringLiteral("power-cycle-command"), QString(),
                                               QStringLiteral("CMD"));
    const QCommandLineOption powerCycleTimeout(QStringLiteral("power-cycle-timeout"), QString(),
                                               QStringLiteral("SECONDS"));
    const QCommandLineOption record(QStringLiteral("record"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption json(QStringLiteral("json"), QString());
    const QCommandLineOption progressJson(QStringLiteral("progress-json"), QString());
    const QCommandLineOption repeat(QStringLiteral("repeat"), QString());
    const QCommandLineOption goneAfter(QStringLiteral("gone-after"), QString(),
                                       QStringLiteral("SECONDS"));
    parser.addOptions({rewrite, speed, yes, image, powerCycleCommand, powerCycleTimeout, record,
                       json, progressJson, repeat, goneAfter});
    if (const auto status = common.parse(parser, QStringLiteral("update"), arguments))
        return *status;
    // Help is answered ahead of the checks, which could otherwise end a plain request for help
    // with a usage error.
    if (common.printedHelp(parser))
        return kExitOk;
    UpdateOptions options;
    if (const auto status = common.check(parser, {Option::Port}, options))
        return *status;
    options.powerCycle.command = parser.value(powerCycleCommand);
    // value() is empty both for an option left out and for one given as "", so isSet has to tell
    // them apart. A command of blanks only splits into nothing and is refused here as well, before
    // it could count as a command later.
    if (parser.isSet(powerCycleCommand) &&
        QProcess::splitCommand(options.powerCycle.command).isEmpty())
        return usageError(QStringLiteral("--power-cycle-command needs a program"), kUpdateUsage);
    // The range comes before the question whether the option belongs here: a timeout of 0 without
    // a command is told about the range. Text such as "10s" fails in toInt and gets the same
    // message.
    if (parser.isSet(powerCycleTimeout)) {
        bool ok = false;
        const int seconds = parser.value(powerCycleTimeout).toInt(&ok);
        if (!ok || seconds < 1 || seconds > 3600)
            return usageError(QStringLiteral("--power-cycle-timeout must be 1 to 3600 seconds"),
                              kUpdateUsage);
        if (!parser.isSet(powerCycleCommand))
            return usageError(
                QStringLiteral("--power-cycle-timeout belongs to --power-cycle-command"),
                kUpdateUsage);
        options.powerCycle.timeoutSeconds = seconds;
    }
    // The parallel children have their standard input closed right after the start, so a prompt
    // there would meet the end of input at once.
    if (options.ports.size() > 1 && !parser.isSet(yes) && !parser.isSet(powerCycleCommand))
        return usageError(QStringLiteral("several ports need --yes or --power-cycle-command: "
                                         "nobody can answer the power-cycle prompts of "
                                         "parallel updates"),
                          kUpdateUsage);
    if (const auto status = common.check(parser, {Option::Log}, options))
        return *status;
    options.record = parser.value(record);
    // ConsoleUnitRecorder takes an empty name as the default record file; without this check
    // --record "" would quietly write there.
    if (parser.isSet(record) && options.record.isEmpty())
        return usageError(QStringLiteral("--record needs a file name"), kUpdateUsage);
    options.json = parser.isSet(json);
    options.progressJson = parser.isSet(progressJson);
    // A parallel run puts the port before each line its children print, and a line like "[COM1]
    // {...}" is no longer a JSON object.
    if (options.progressJson && options.ports.size() > 1)
        return usageError(QStringLiteral("--progress-json takes one port: run one worker per port"),
                          kUpdateUsage);
    if (const auto status = common.check(parser, {Option::Capture}, options))
        return *status;
    // --log and --capture are left out because childArguments adds them with a file name per port.
    // --progress-json, --repeat and --gone-after need no place either: a command line that has
    // them together with several ports ends in a usage error.
    options.forwarded = forwardedOptions(
        parser, {rewrite, yes, CommonOptions::option(Option::Debug), json},
        {speed, image, CommonOptions::option(Option::Cpu), CommonOptions::option(Option::BootSpeed),
         powerCycleCommand, powerCycleTimeout, record});
    options.rewrite = parser.isSet(rewrite);
    options.repeat = parser.isSet(repeat);
    if (options.repeat && options.ports.size() > 1)
        return usageError(QStringLiteral("--repeat takes one port: run one station per port"),
                          kUpdateUsage);
    if (parser.isSet(goneAfter)) {
        bool ok = false;
        const int seconds = parser.value(goneAfter).toInt(&ok);
        // runRepeatStation casts the seconds to an unsigned type and multiplies by 1000 (60
        // becomes 60000 ms), so a negative value must not get past this point.
        if (!ok || seconds < nv7::kShortestUnitGone || seconds > nv7::kLongestUnitGone)
            return usageError(QStringLiteral("--gone-after must be %1 to %2 seconds")
                                  .arg(nv7::kShortestUnitGone)
                                  .arg(nv7::kLongestUnitGone),
                              kUpdateUsage);
        if (!options.repeat)
            return usageError(QStringLiteral("--gone-after belongs to --repeat"), kUpdateUsage);
        options.goneAfterSeconds = seconds;
    }
    if (options.repeat && options.rewrite)
        return usageError(QStringLiteral("--repeat and --rewrite exclude each other: a unit to "
                                         "re-write never answers the search"),
                          kUpdateUsage);
    if (parser.isSet(speed)) {
        // The value is read first but judged last: a --speed without --rewrite is told that it
        // does not belong there, even when the speed itself is wrong too.
        const auto bps = speedOption(parser.value(speed));
        if (!options.rewrite)
            return usageError(QStringLiteral("--speed belongs to --rewrite; the search tries "
                                             "every speed"),
                              kUpdateUsage);
        if (!bps)
            return usageError(speedOptionError(QStringLiteral("--speed")), kUpdateUsage);
        options.speed = *bps;
    }
    options.yes = parser.isSet(yes);
    options.image = parser.value(image);
    if (const auto status =
            common.check(parser, {Option::Debug, Option::Cpu, Option::BootSpeed}, options))
        return *status;
    return options;
}

// Declared ahead because runUpdateCommand, which calls it, stands between the two parts of the
// unnamed namespace.
int updateOnPort(LinkSession& session, const UpdateOptions& options, const QString& row);

// The port-open flow for the chosen port; true when LinkReady is set.
// *found: whether an R/W (or, in re-write mode, the port) answered at all.
bool openLink(LinkSession& session, const UpdateOptions& options, const QString& row,
              bool* found = nullptr) {
    bool answered = false;
    if (options.rewrite)
        answered = session.PrepareRewrite(options.port, options.speed);
    else
        answered = session.FindOnPort(row);
    // Handed over before the evaluation, so the caller has it even when the link turns out not to
    // be ready; updateUnit needs it for the record of a unit that was not updated.
    if (found)
        *found = answered;
    // An answer alone is no leave to update: the evaluation sets LinkReady and LinkMessage, and
    // LinkReady decides the result. It has to run after a false as well, since PrepareRewrite
    // returns false by its contract and LinkMessage is needed for the message below.
    session.EvaluateScan(answered);
    if (session.cont().LinkReady)
        return true;
    // An unsupported module has had its message box from the evaluation.
    if (!answered)
        session.cont().ShowLinkMessage();
    return false;
}

}  // namespace

// The checks run before the link is touched: options, port variable, presence of the ports, then
// the output files. Several ports branch off to child processes, each of which comes through here
// again with one port; a single port is handled in this process by a LinkSession.
int runUpdateCommand(const QStringList& arguments) {
    const auto parsed = parseUpdateOptions(arguments);
    if (const int* status = std::get_if<int>(&parsed))
        return *status;
    const UpdateOptions& options = std::get<UpdateOptions>(parsed);
    // Set before the first output of the run, since the printing code asks EventStream::On() to
    // choose between text and JSON. A usage error has returned by now and so comes without a
    // stream.
    EventStream::SetOn(options.progressJson);
    // Sent ahead of the port checks, so a supervisor gets the greeting even when the run then ends
    // because the port is missing.
    if (options.progressJson)
        EventStream::Emit(QStringLiteral("hello"),
                          {{QStringLiteral("format"), EventStream::kFormatVersion},
                           {QStringLiteral("port"), nv7::PortNameOf(options.port)},
                           {QStringLiteral("tool_version"), nv7::ProductVersion()},
                           {QStringLiteral("pid"), QCoreApplication::applicationPid()}});
    if (const int status = portsVariableError())
        return status;

    // Taken once and used for both the presence check and the search below, so the two cannot
    // disagree when a device comes or goes in between.
    const QStringList rows = presentPortRows();
    for (const int port : options.ports) {
        if (const int status = missingPortError(rows, nv7::PortNameOf(port)))
            return status;
    }
    // Leaves before the log and capture are looked at here: the children get file names of their
    // own and check them themselves.
    if (options.ports.size() > 1) {
        QStringList names;
        for (const int port : options.ports)
            names << nv7::PortNameOf(port);
        return runParallelUpdates(names, options.forwarded, options.log, options.capture);
    }
    const QString portName = nv7::PortNameOf(options.port);
    // Judged now although the log is written last; an error found at the end would come after the
    // R/W had been written.
    if (const int status = outputOnPortError(QStringLiteral("--log"), options.log, {portName}))
        return status;
    int captureStatus = kExitOk;
    // Must stand before the session, which only borrows the capture: locals are destroyed in
    // reverse order, so the capture outlives its user.
    const auto wire = openCaptureOption(options.capture, {portName}, &captureStatus);
    if (captureStatus != kExitOk)
        return captureStatus;
    LinkSession session(options.debug, wire.get());
    // An interrupt breaks off what runs, the search or a part of the update,
    // and the run ends in order: the restore, the verdict, the advice, the
    // record and the log. The repeat mode keeps its own rule: the running
    // unit finishes.
    std::optional<nv7::InterruptWatch> interrupts;
    // Built after the session and therefore destroyed before it, so the callback cannot reach a
    // pump that is gone. In repeat mode it stays empty, and runRepeatStation sets up its own
    // watch.
    if (!options.repeat)
        interrupts.emplace([&] { breakOffUpdate(session.pump()); });
    // Dereferencing the row relies on the presence check above, made on this same list. The status
    // is kept, not returned at once, so that a failed run still gets its log saved.
    const int status = updateOnPort(session, options, *rowOfPort(rows, portName));
    if (options.log.isEmpty())
        return status;
    return saveRunLog(options.log, portName, session.console().loggedLines(), status);
}

namespace {

// Appends every unit to the record file and, with --json, prints it; a record
// that cannot be written is told at once and fails the run.
class ConsoleUnitRecorder final : public nv7::UnitRecorder {
  public:
    // Only a reference is kept, so the options must outlive the recorder; they belong to
    // runUpdateCommand, which outlasts every unit.
    ConsoleUnitRecorder(const UpdateOptions& options) : options_(options) {}
    void Record(const nv7::UnitRecord& record) override {
        const QString path = options_.record.isEmpty() ? nv7::DefaultRecordFile() : options_.record;
        QString error;
        QString note;
        if (!nv7::AppendUnitRecord(path, record, error, &note)) {
            // Not cleared by a later success. Each unit has a recorder of its own, so the failure
            // does not carry over to the next unit of a station.
            failed = true;
            printError(QCoreApplication::translate("UpdateCommand",
                                                   "nv7update-cli: 記録を書き込めません: %1")
                           .arg(error));
        } else if (!note.isEmpty()) {
            printError(QStringLiteral("nv7update-cli: ") + note);
        }
        // The stream gets the record even when the file did not, with "written" false, so a
        // supervisor can still keep it. The plain --json line is left out then, because standard
        // output carries nothing but stream objects.
        if (EventStream::On()) {
            // The record's JSON text is parsed again so that it is nested as an object; inserted
            // as text it would arrive as one quoted string.
            EventStream::Emit(QStringLiteral("record"),
                              {{QStringLiteral("record"),
                                QJsonDocument::fromJson(nv7::UnitRecordJson(record)).object()},
                               {QStringLiteral("written"), !failed}});
        } else if (options_.json) {
            printLine(QString::fromUtf8(nv7::UnitRecordJson(record)));
        }
    }
    bool failed = false;

  private:
    const UpdateOptions& options_;
};

// One unit's update sequence with the station's power switch and recorder.
struct UnitRun {
    // The sequence, the power switch and the recorder are linked by references and addresses of
    // members, so a UnitRun must not be copied or moved.
    UnitRun(LinkSession& session, const UpdateOptions& options)
        : ui(session.console(), session.pump(), options.yes, readStandardInputLine),
          sequence(session.cont(), session.console(), ui, settings, state),
          runner(session.pump()),
          log(session.cont()),
          powerSwitch(options.powerCycle, log, runner),
          recorder(options) {
        // Without a command no switch is attached, and the power-cycle prompt stays with ui, which
        // has been given --yes and the reader of standard input.
        if (!options.powerCycle.command.isEmpty())
            sequence.SetPowerSwitch(&powerSwitch);
        sequence.SetRecorder(&recorder);
    }

    // Members are built in the order they are declared here, whatever the initializer list says.
    // The sequence is handed ui, settings and state, and the power switch log and runner, so each
    // must stand below what it is given.
    nv7::UpdateSettings settings;
    nv7::UpdateRunState state;
    ConsoleUpdateUi ui;
    nv7::UpdateSequence sequence;
    nv7::ProcessRunner runner;
    nv7::ControllerLog log;
    nv7::CommandPowerSwitch powerSwitch;
    ConsoleUnitRecorder recorder;
};

// The update sequence on the R/W that openLink has made ready; false when it
// ended NG or its record could not be written.
bool runSequence(LinkSession& session, const UpdateOptions& options) {
    // The search leaves it alone.
    chooseBootBitRate(session.cont(), options.bootSpeed);

    // New for each unit, so the run state and the recorder's failure flag of one unit cannot
    // colour the next.
    UnitRun run(session, options);
    const bool ok = run.sequence.RunUpdate();
    // The recorder is asked only after RunUpdate has ended. A unit that was written but whose
    // record was not counts as NG, which makes the exit status 1.
    return ok && !run.recorder.failed;
}

// A unit of the repeat mode that was not updated still counts, with its record.
bool updateUnit(LinkSession& session, const UpdateOptions& options, const QString& row) {
    bool answered = false;
    if (openLink(session, options, row, &answered))
        return runSequence(session, options);
    // Built only for its recorder and sequence; RunUpdate is not called, so nothing is written to
    // the unit. Passing answered on lets the record tell a silent port from an R/W that replied
    // but was not ready. The false returned makes the unit count as NG.
    UnitRun run(session, options);
    run.sequence.RecordUnitNotUpdated(answered);
    return false;
}

int updateOnPort(LinkSession& session, const UpdateOptions& options, const QString& row) {
    session.SetCpuType(options.cpuType);
    // Loaded once and ahead of the link: an unreadable file ends the run before the port is
    // searched, and a station does not load it again for each unit.
    if (const auto failed = session.LoadImage(options.image))
        return *failed;
    // The callback holds references to the session, the options and the row. That is sound because
    // runRepeatStation returns only when the mode has ended, and its result is already the exit
    // status.
    if (options.repeat)
        return runRepeatStation(session, nv7::PortNameOf(options.port), options.goneAfterSeconds,
                                [&] { return updateUnit(session, options, row); });
    // Caught here so that breaking off the search comes back as an ordinary status; let through,
    // the exception would skip the saving of the log in runUpdateCommand.
    try {
        if (!openLink(session, options, row))
            return kExitFailed;
    } catch (const nv7::UpdateBrokenOff&) {
        // Nothing has gone to the R/W but the search's own questions.
        return kExitFailed;
    }
    return runSequence(session, options) ? kExitOk : kExitFailed;
}

}  // namespace

}  // namespace nv7cli
