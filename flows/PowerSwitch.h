#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "flows/UpdateUi.h"
#include "platform/MessagePump.h"

namespace nv7 {

// Switches the R/W off and on where the update needs a fresh start of its
// firmware. Without one the update asks the operator, as it always has.
class PowerSwitch {
  public:
    virtual ~PowerSwitch() = default;
    // Called with the port closed. False when the R/W may not have been
    // switched off and on; *reason then says why, as a log line.
    virtual bool PowerCycle(const QString& portName, const QString& portPath, QString* reason) = 0;
};

// What became of a program that was run with a time limit.
struct ProgramOutcome {
    enum class End { Exited, Crashed, TimedOut, NotStarted };
    End end = End::NotStarted;
    int exitCode = 0;
    QString error;  // NotStarted: why, in the system's words
};

// Runs a program to its end or to its time limit.
class ProgramRunner {
  public:
    virtual ~ProgramRunner() = default;
    virtual ProgramOutcome Run(const QString& program, const QStringList& arguments,
                               const QProcessEnvironment& environment, int timeoutMs) = 0;
};

// A QProcess waited for in short slices with the message pump run between
// them, so a window stays painted while a relay switches. It runs in a
// process group of its own: killed with every program it started at its
// limit, and what it left running is ended when this process exits. Its
// standard output is dropped (the command line's may carry JSON), its errors
// go to ours.
class ProcessRunner final : public ProgramRunner {
  public:
    explicit ProcessRunner(MessagePump& pump) : pump_(pump) {}
    ProgramOutcome Run(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment, int timeoutMs) override;

  private:
    MessagePump& pump_;
};

// The settings of a power switch driven by a program.
struct PowerCycleCommandSettings {
    QString command;          // program and arguments; empty: ask the operator
    int timeoutSeconds = 10;  // the program's time limit
};

// A relay in the R/W's supply, switched by a program that the station names.
// The command is split into program and arguments at blanks, double quotes
// keeping blanks inside one, and run without a shell; the program finds the port in NV7_PORT
// ("COM3") and NV7_PORT_PATH ("/dev/ttyUSB0"), so one program can serve several ports.
class CommandPowerSwitch final : public PowerSwitch {
  public:
    CommandPowerSwitch(PowerCycleCommandSettings settings, LogWriter& log, ProgramRunner& runner)
        : settings_(std::move(settings)), log_(log), runner_(runner) {}

    bool PowerCycle(const QString& portName, const QString& portPath, QString* reason) override;

  private:
    PowerCycleCommandSettings settings_;
    LogWriter& log_;
    ProgramRunner& runner_;
};

}  // namespace nv7
