#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "flows/Language.h"
#include "link/FlashWrConfig.h"
#include "platform/WireCapture.h"

namespace nv7cli {

// Parses a subcommand's arguments against its options. Positional arguments
// are refused unless allowed, and an option given twice unless it is named
// in repeatable. The error text, empty when all is well.
QString parseOptions(QCommandLineParser& parser, const QString& command,
                     const QStringList& arguments, const QStringList& repeatable = {},
                     bool positionals = false);

// "COM<n>" with n from 1 to 255, the names the port list uses.
std::optional<int> portNumberOption(const QString& text);

// Reports a malformed NV7UPDATE_PORTS on standard error; the usage exit
// status then, else kExitOk.
int portsVariableError();

// Reports a port that is not among the present rows, or whose device path
// does not exist (an NV7UPDATE_PORTS entry names it all the same), on
// standard error; the usage exit status then, else kExitOk. Searching such a
// port would only fail to open it at every speed.
int missingPortError(const QStringList& rows, const QString& portName);

// One of the link speeds of the port dialog.
std::optional<int> speedOption(const QString& text);
// option ("--speed") "must be" and the link speeds.
QString speedOptionError(const QString& option);

// A boot-mode bit rate that a PC port and the boot program can both run.
std::optional<int> bootSpeedOption(const QString& text);
// option "must be" and the boot bit rates.
QString bootSpeedOptionError(const QString& option);

// The CPU type of a name of the CPU table, in any case.
std::optional<int> cpuOption(const QString& text);
// "--cpu must be" and the names.
QString cpuOptionError();

// A usage text as printed: "{cpu-choices}" becomes the CPU names between
// bars, "{cpu-names}" the names in a sentence, the default marked.
QString usageText(const char* usage);

// The capture of --capture FILE, opened; nothing when no file is given.
// When the file cannot be written, or is the device of one of portsInUse,
// the error goes to standard error and *status becomes the usage exit status.
std::unique_ptr<nv7::WireCapture> openCaptureOption(const QString& path,
                                                    const QStringList& portsInUse, int* status);

// An output file (option names it: "--log") that is the device of one of
// portsInUse would go down the R/W's line: the usage exit status after the
// error on standard error; 0 for any other path.
int outputOnPortError(const QString& option, const QString& path, const QStringList& portsInUse);

// Takes "--lang ja|en" (or "--lang=ja|en") out of arguments, wherever it
// stands, so every command takes it. Nothing when it is not given; the error
// text is set when its value is missing or neither ja nor en.
std::optional<nv7::Language> takeLanguageOption(QStringList& arguments, QString* error);

// Prints the error and the usage to standard error; the usage exit status.
int usageError(const QString& error, const char* usage);

// The options the commands that talk to an R/W share. Each is declared here
// once and checked with one text whichever command takes it.
enum class CommonOption { Port, Cpu, Debug, Log, Capture, BootSpeed };

// How a command takes --port.
enum class PortUse {
    Required,  // exactly one
    Several,   // one or more, each port once
    Optional,  // at most one; without it the command chooses
};

// The common options as checked; what a command was not given keeps the
// controller's defaults.
struct CommonValues {
    QList<int> ports;  // port numbers, in the order given
    int port = 0;      // the first of them; 0 when none was given
    int cpuType = nv7::TFlashWrConfig{}.fCPUType;
    std::int32_t bootSpeed = nv7::TFlashWrConfig{}.BPSspeed;
    bool debug = false;
    QString log;
    QString capture;
};

// The common options one command takes, with -h/--help, which every command
// takes. A command adds its own options to the parser and leaves these here.
class CommonOptions {
  public:
    CommonOptions(const char* usage, PortUse portUse, std::vector<CommonOption> taken);

    // Adds -h/--help and the options taken to parser and parses arguments
    // (parseOptions; --port repeats when several are taken). After an error
    // its text and the usage are on standard error: the usage exit status.
    std::optional<int> parse(QCommandLineParser& parser, const QString& command,
                             const QStringList& arguments, bool positionals = false) const;
    // With -h or --help the usage is printed: true.
    bool printedHelp(const QCommandLineParser& parser) const;
    bool helpWanted(const QCommandLineParser& parser) const;
    bool given(const QCommandLineParser& parser, CommonOption option) const;
    static QCommandLineOption option(CommonOption option);

    // Checks these options, in this order, into values: the commands check
    // their own options between them. The usage exit status after the
    // first bad one's error (and the usage) on standard error.
    std::optional<int> check(const QCommandLineParser& parser,
                             std::initializer_list<CommonOption> which, CommonValues& values) const;

    const char* usage() const { return usage_; }

  private:
    QString checkOne(const QCommandLineParser& parser, CommonOption option,
                     CommonValues& values) const;

    const char* usage_;
    PortUse portUse_;
    std::vector<CommonOption> taken_;
};

}  // namespace nv7cli
