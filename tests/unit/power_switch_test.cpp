// The power switch driven by a program: what it runs and how it reads the
// program's end, against a runner that records instead of starting anything.
#include <gtest/gtest.h>

#include "flows/PowerSwitch.h"

namespace {

using End = nv7::ProgramOutcome::End;

// Keeps only forced lines, so the tests can compare the list exactly without being affected by
// unforced output.
class RecordingLog : public nv7::LogWriter {
  public:
    void WriteLog(const QString& text, bool force) override {
        if (force)
            lines << text;
    }
    QStringList lines;
};

// Answers each Run with the prepared outcome and keeps the arguments of the latest call. A test
// that needs another ending must set outcome before calling PowerCycle.
class RecordingRunner : public nv7::ProgramRunner {
  public:
    nv7::ProgramOutcome Run(const QString& program, const QStringList& arguments,
                            const QProcessEnvironment& environment, int timeoutMs) override {
        ++runs;
        // The parameters hide the members of the same name, so this-> is needed to store them.
        this->program = program;
        this->arguments = arguments;
        this->environment = environment;
        this->timeoutMs = timeoutMs;
        return outcome;
    }
    // Exit status 0 by default, which PowerCycle takes as success.
    nv7::ProgramOutcome outcome{End::Exited, 0, {}};
    int runs = 0;
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
    int timeoutMs = 0;
};

TEST(CommandPowerSwitch, RunsTheProgramWithoutAShellWithThePortInTheEnvironment) {
    RecordingLog log;
    RecordingRunner runner;
    nv7::CommandPowerSwitch powerSwitch(
        {QStringLiteral("/opt/relay/cycle --board \"relay 2\" it's $HOME;x"), 7}, log, runner);
    QString reason;

    EXPECT_TRUE(
        powerSwitch.PowerCycle(QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB0"), &reason));

    EXPECT_EQ(runner.runs, 1);
    EXPECT_EQ(runner.program, QStringLiteral("/opt/relay/cycle"));
    // Double quotes group; nothing is expanded and ';' separates nothing.
    EXPECT_EQ(runner.arguments, (QStringList{QStringLiteral("--board"), QStringLiteral("relay 2"),
                                             QStringLiteral("it's"), QStringLiteral("$HOME;x")}));
    EXPECT_EQ(runner.environment.value(QStringLiteral("NV7_PORT")), QStringLiteral("COM3"));
    EXPECT_EQ(runner.environment.value(QStringLiteral("NV7_PORT_PATH")),
              QStringLiteral("/dev/ttyUSB0"));
    // The rest of the environment is passed on: PATH finds a bare program name.
    EXPECT_EQ(runner.environment.value(QStringLiteral("PATH")), qEnvironmentVariable("PATH"));
    // The setting is in seconds and the runner takes milliseconds: 7 becomes 7000.
    EXPECT_EQ(runner.timeoutMs, 7000);
    EXPECT_TRUE(reason.isEmpty());
    // The prompt that is not shown still stands in the log.
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("R/Wの電源を入れ直してください。")});
}

struct EndCase {
    const char* name;
    nv7::ProgramOutcome outcome;
    // Compared as a whole, so a change of wording in PowerCycle must be made here too.
    const char* reason;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in EndCase's namespace.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandPowerSwitchEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(CommandPowerSwitchEnds, AnythingButStatusZeroFailsWithItsReason) {
    const EndCase& c = GetParam();
    RecordingLog log;
    RecordingRunner runner;
    runner.outcome = c.outcome;
    // The reasons name only the program, "relay-cycle", without its argument "on". The limit of 10
    // seconds reappears in the TimeLimit text.
    nv7::CommandPowerSwitch powerSwitch({QStringLiteral("relay-cycle on"), 10}, log, runner);
    QString reason;

    // The device path is empty here, and the program is run all the same.
    EXPECT_FALSE(powerSwitch.PowerCycle(QStringLiteral("COM1"), QString(), &reason));

    EXPECT_EQ(reason, QString::fromUtf8(c.reason));
    // The recorded value starts at 0, so 10000 also shows that the runner was reached.
    EXPECT_EQ(runner.timeoutMs, 10000);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, CommandPowerSwitchEnds,
    ::testing::Values(
        EndCase{"NonZeroStatus",
                {End::Exited, 3, {}},
                "NG: 電源再投入コマンドが失敗しました（終了コード 3）: relay-cycle"},
        EndCase{"Crash",
                {End::Crashed, 0, {}},
                "NG: 電源再投入コマンドが異常終了しました: relay-cycle"},
        EndCase{"TimeLimit",
                {End::TimedOut, 0, {}},
                "NG: 電源再投入コマンドが10秒以内に終わらないため、停止しました: relay-cycle"},
        EndCase{"NotStarted",
                {End::NotStarted, 0, QStringLiteral("No such file or directory")},
                "NG: 電源再投入コマンドを起動できません（No such file or directory）: "
                "relay-cycle"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandPowerSwitch, AnEmptyCommandRunsNothingAndFails) {
    RecordingLog log;
    RecordingRunner runner;
    // Splitting blanks yields no program name, so PowerCycle must fail before it reaches the
    // runner, whose prepared outcome would otherwise report success.
    nv7::CommandPowerSwitch powerSwitch({QStringLiteral("   "), 10}, log, runner);
    QString reason;
    EXPECT_FALSE(powerSwitch.PowerCycle(QStringLiteral("COM1"), QString(), &reason));
    EXPECT_EQ(runner.runs, 0);
    // Only the presence of a reason is required; its wording is left open.
    EXPECT_FALSE(reason.isEmpty());
}

}  // namespace
