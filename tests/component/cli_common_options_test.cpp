// The options that find, update, maint and boot share: a bad value gets the
// same error and exit status from every command that takes the option, and a
// command that does not take it refuses it. The commands run as main() runs
// them, with standard output and error caught in a file; a malformed
// NV7UPDATE_PORTS stops any run whose options pass before a port is looked at.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "cli/Commands.h"

namespace {

constexpr char kPortsVariable[] = "COMx=/nonexistent/x";

// The options pass: the run goes on to the port list and stops at its variable.
constexpr const char* kPasses = nullptr;

struct Command {
    const char* name;
    nv7cli::CommandFunction run;
    QStringList rest;  // what the command needs besides the port to get past its checks
};

const Command kCommands[] = {
    {"find", nv7cli::runFindCommand, {}},
    {"update", nv7cli::runUpdateCommand, {"--yes"}},
    {"maint", nv7cli::runMaintCommand, {"rom"}},
    {"boot", nv7cli::runBootCommand, {"id-check"}},
};

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class CliCommonOptions : public ::testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "cli_common_options_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
        qputenv("NV7UPDATE_PORTS", kPortsVariable);
        ASSERT_TRUE(dir_.isValid());
    }

    // The command with standard output and error redirected into files.
    Outcome run(const Command& command, const QStringList& arguments) {
        const QString outPath = dir_.filePath(QStringLiteral("out"));
        const QString errPath = dir_.filePath(QStringLiteral("err"));
        std::fflush(stdout);
        std::fflush(stderr);
        const int savedOut = dup(STDOUT_FILENO);
        const int savedErr = dup(STDERR_FILENO);
        const int out =
            open(QFile::encodeName(outPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err =
            open(QFile::encodeName(errPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        Outcome result;
        result.status = command.run(arguments);
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(savedOut, STDOUT_FILENO);
        dup2(savedErr, STDERR_FILENO);
        for (const int fd : {out, err, savedOut, savedErr})
            close(fd);
        result.out = readAll(outPath);
        result.err = readAll(errPath);
        return result;
    }

    // A usage error: the error, then the command's usage, on standard error.
    void expectRefused(const Command& command, const QStringList& arguments, const char* error) {
        const Outcome result = run(command, arguments);
        const std::string what =
            std::string(command.name) + " " + arguments.join(' ').toStdString();
        const QStringList lines = result.err.split(QLatin1Char('\n'));
        EXPECT_EQ(result.status, 2) << what;
        ASSERT_GE(lines.size(), 2) << what << ": " << result.err.toStdString();
        EXPECT_EQ(lines[0].toStdString(), std::string("nv7update-cli: ") + error) << what;
        EXPECT_TRUE(lines[1].startsWith(
            QStringLiteral("usage: nv7update-cli %1 ").arg(QLatin1String(command.name))))
            << what << ": " << lines[1].toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << what << ": " << result.out.toStdString();
    }

    // Past the options the run stops at the port list's variable, not at a usage.
    void expectPassed(const Command& command, const QStringList& arguments) {
        const Outcome result = run(command, arguments);
        const std::string what =
            std::string(command.name) + " " + arguments.join(' ').toStdString();
        EXPECT_EQ(result.status, 2) << what;
        EXPECT_TRUE(result.err.contains(QLatin1String(kPortsVariable)))
            << what << ": " << result.err.toStdString();
        EXPECT_FALSE(result.err.contains(QLatin1String("usage:"))) << what;
    }

    QTemporaryDir dir_;
};

struct OptionCase {
    QStringList arguments;
    // The error of find, update, maint and boot, in that order, or kPasses.
    const char* errors[4];
    bool withPort = true;  // --port COM1 comes first
};

TEST_F(CliCommonOptions, EachCommandGivesTheOptionsOneError) {
    const char* const cpu = "--cpu must be rx231, rx630 or rx63t";
    const char* const bootSpeed = "--boot-speed must be 9600, 19200, 38400, 57600 or 115200";
    const char* const portRequired = "--port COM<n> is required (n from 1 to 255)";
    const char* const portTaken = "--port takes COM<n>, n from 1 to 255";
    const char* const portTwice = "--port is given more than once";
    const char* const log = "--log needs a file name";
    const char* const capture = "--capture needs a file name";
    const OptionCase cases[] = {
        {{"--cpu", "rx64m"}, {cpu, cpu, cpu, cpu}},
        {{"--cpu", ""}, {cpu, cpu, cpu, cpu}},
        {{"--cpu", "RX231"}, {kPasses, kPasses, kPasses, kPasses}},
        {{"--log", ""}, {log, log, log, log}},
        {{"--capture", ""}, {capture, capture, capture, capture}},
        {{"--capture", "", "--log", ""}, {log, log, log, log}},
        {{"--log", "a", "--log", "b"},
         {"--log is given more than once", "--log is given more than once",
          "--log is given more than once", "--log is given more than once"}},
        {{"--debug"}, {kPasses, kPasses, kPasses, kPasses}},
        {{"--debug=on"},
         {"Unexpected value after '--debug'.", "Unexpected value after '--debug'.",
          "Unexpected value after '--debug'.", "Unexpected value after '--debug'."}},
        {{"--boot-speed", "4800"},
         {"Unknown option 'boot-speed'.", bootSpeed, "Unknown option 'boot-speed'.", bootSpeed}},
        {{"--boot-speed", "57600"},
         {"Unknown option 'boot-speed'.", kPasses, "Unknown option 'boot-speed'.",
          "--boot-speed belongs to select-bit-rate and command-check"}},
        {{"--port", "COM0"}, {portTaken, portRequired, portRequired, portRequired}, false},
        {{"--port", "COM256"}, {portTaken, portRequired, portRequired, portRequired}, false},
        {{"--port", "com1"}, {portTaken, portRequired, portRequired, portRequired}, false},
        {{}, {kPasses, portRequired, portRequired, portRequired}, false},
        {{"--port", "COM1", "--port", "COM1"},
         {portTwice, "--port COM1 is given more than once", portTwice, portTwice},
         false},
        {{"--port", "COM1", "--port", "COM2"}, {portTwice, kPasses, portTwice, portTwice}, false},
        // The commands have checked in different orders; each keeps its own.
        {{"--log", "", "--cpu", "rx64m"}, {log, log, cpu, cpu}},
        {{"--cpu", "rx64m", "--boot-speed", "1"},
         {"Unknown option 'boot-speed'.", cpu, "Unknown option 'boot-speed'.", cpu}},
        // The menus' own options, as their tables have them.
        {{"--scan-mode"},
         {"Unknown option 'scan-mode'.", "Unknown option 'scan-mode'.",
          "--scan-mode belongs to fact-init", "Unknown option 'scan-mode'."}},
        {{"--speed", "57600"},
         {"Unknown option 'speed'.", "--speed belongs to --rewrite; the search tries every speed",
          "Unknown option 'speed'.", kPasses}},
    };
    for (const OptionCase& c : cases) {
        for (std::size_t i = 0; i < std::size(kCommands); ++i) {
            const Command& command = kCommands[i];
            QStringList arguments = c.arguments + command.rest;
            if (c.withPort)
                arguments = QStringList{"--port", "COM1"} + arguments;
            if (c.errors[i] == kPasses)
                expectPassed(command, arguments);
            else
                expectRefused(command, arguments, c.errors[i]);
        }
    }
}

// Every command takes -h and --help, also where its other options are bad.
TEST_F(CliCommonOptions, HelpPrintsTheCommandsUsage) {
    for (const Command& command : kCommands) {
        for (const char* help : {"-h", "--help"}) {
            const Outcome result = run(command, {help});
            EXPECT_EQ(result.status, 0) << command.name << " " << help;
            EXPECT_TRUE(result.out.startsWith(
                QStringLiteral("usage: nv7update-cli %1 ").arg(QLatin1String(command.name))))
                << command.name << " " << help << ": " << result.out.toStdString();
            EXPECT_TRUE(result.err.isEmpty()) << command.name << ": " << result.err.toStdString();
        }
    }
}

}  // namespace
