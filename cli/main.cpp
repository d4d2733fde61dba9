// nv7update-cli: the tool's operations without the window, one subcommand
// each, for scripts and tests.
#include <QCoreApplication>
#include <QStringList>
#include <array>
#include <cstring>

#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/ConsoleServices.h"
#include "cli/ExitCodes.h"
#include "flows/Language.h"
#include "platform/LogFile.h"
#include "platform/Signals.h"

namespace {

using nv7cli::Command;

// usage() lists the rows in this order and main() runs the one whose name matches exactly, so a
// new subcommand needs a row here and the array's size raised with it; a sixth row under a size of
// 5 does not compile. The nine spaces inside the synopsis of update put its second line under the
// first, since "  update " is nine characters wide in the usage text.
const std::array<Command, 5> kCommands{{
    {"image", "[FILE]", "load a ROM data file (or the embedded firmware) and show its check value",
     nv7cli::runImageCommand},
    {"find", "[--port COM<n> | --all] [--debug] [--log FILE] [--capture FILE]",
     "look for the R/W as the program does at start-up and report what was found",
     nv7cli::runFindCommand},
    {"update",
     "--port COM<n> [--port COM<m> ...] [--rewrite [--speed BPS]] [--yes] [--debug]\n"
     "         [--image FILE] [--log FILE] [--capture FILE]",
     "find the R/W on the port and update its firmware; several ports in parallel",
     nv7cli::runUpdateCommand},
    {"maint", "--port COM<n> [--log FILE] [--capture FILE] COMMAND [COMMAND ...]",
     "items of the hidden settings menu: open, rom, boot, power, init, ...",
     nv7cli::runMaintCommand},
    {"boot", "--port COM<n> [--speed BPS] [--log FILE] [--capture FILE] COMMAND [COMMAND ...]",
     "boot-mode commands of the hidden engineering menu, after 'maint boot'",
     nv7cli::runBootCommand},
}};

// The command list is built from kCommands on each call, so it cannot fall out of step with what
// main() accepts.
QString usage() {
    QString text = QStringLiteral(
        "usage: nv7update-cli COMMAND [ARGUMENTS]\n"
        "       nv7update-cli --help | --version\n\n"
        "  --lang ja|en  the language of the advice and the texts the window shares\n"
        "                (default: the locale's, when it is English; Japanese otherwise,\n"
        "                also for C and POSIX); any command takes it\n"
        "  --help     show this text\n"
        "  --version  show the program's name and version\n\n"
        "commands:\n");
    for (const Command& command : kCommands) {
        // One arg() call with three values fills the places in a single pass, so a percent sign
        // and digit inside a synopsis would not be taken for a place.
        text += QStringLiteral("  %1 %2\n      %3\n")
                    .arg(QLatin1String(command.name), QLatin1String(command.synopsis),
                         QLatin1String(command.summary));
    }
    text += QStringLiteral("\n'nv7update-cli COMMAND --help' describes one command.");
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away (| head) must not end an update half-way: the
    // write fails instead, and the run goes on to its verdict and record.
    nv7::IgnoreBrokenPipe();
    QCoreApplication application(argc, argv);
    // arguments() needs the application object made above; mid(1) drops the program's own name.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    QString languageError;
    const std::optional<nv7::Language> language =
        nv7cli::takeLanguageOption(arguments, &languageError);
    // The error text, not a missing value, marks a bad option: a missing value without an error
    // falls back to the system language below.
    if (!languageError.isEmpty()) {
        nv7cli::printError(QStringLiteral("nv7update-cli: ") + languageError + QLatin1Char('\n') +
                           usage());
        return nv7cli::kExitUsageError;
    }
    nv7::InstallLanguage(language.value_or(nv7::SystemLanguage()));
    if (arguments.isEmpty()) {
        nv7cli::printError(usage());
        return nv7cli::kExitUsageError;
    }
    const QString name = arguments.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        nv7cli::printLine(usage());
        return nv7cli::kExitOk;
    }
    if (name == QLatin1String("--version")) {
        nv7cli::printLine(QStringLiteral("nv7update-cli %1").arg(nv7::ProductVersion()));
        return nv7cli::kExitOk;
    }
    // The command gets only what follows its name: 'update --port COM3' runs with --port and COM3,
    // and 'update --help' reaches the command as --help. Its status passes through
    // statusWithLostOutput before it becomes the exit code.
    for (const Command& command : kCommands) {
        if (name == QLatin1String(command.name))
            return nv7cli::statusWithLostOutput(command.run(arguments));
    }
    nv7cli::printError(QStringLiteral("nv7update-cli: unknown command '%1'\n").arg(name) + usage());
    return nv7cli::kExitUsageError;
}
