// Real programs run by the power switch's runner: a little shell script per
// case in the test's own folder, each over in well under a second.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>

#include "flows/PowerSwitch.h"
#include "platform/Signals.h"

namespace {

using End = nv7::ProgramOutcome::End;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "process_runner_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

class CountingPump : public nv7::MessagePump {
  public:
    void processMessages() override { ++passes; }
    int passes = 0;
};

QString writeScript(const QTemporaryDir& dir, const char* name, const QByteArray& body) {
    const QString path = dir.filePath(QString::fromUtf8(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

struct RunCase {
    const char* name;
    QByteArray script;
    int timeoutMs;
    End end;
    int exitCode;
    double maxSeconds;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcessRunnerEnds : public ::testing::TestWithParam<RunCase> {};

TEST_P(ProcessRunnerEnds, TellsHowTheProgramEndedWithinItsLimit) {
    ensureApplication();
    const RunCase& c = GetParam();
    QTemporaryDir dir;
    const QString script = writeScript(dir, "cycle", c.script);
    CountingPump pump;
    nv7::ProcessRunner runner(pump);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OUT"), dir.filePath(QStringLiteral("out")));
    const auto start = std::chrono::steady_clock::now();

    const nv7::ProgramOutcome outcome =
        runner.Run(script, {QStringLiteral("a b")}, environment, c.timeoutMs);

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_LT(seconds, c.maxSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProcessRunnerEnds,
    ::testing::Values(RunCase{"Works", "exit 0", 5000, End::Exited, 0, 3.0},
                      RunCase{"Fails", "exit 3", 5000, End::Exited, 3, 3.0},
                      RunCase{"Crashes", "kill -SEGV $$", 5000, End::Crashed, 0, 3.0},
                      // exec: the killed process is the one that hangs.
                      RunCase{"Hangs", "exec sleep 30", 300, End::TimedOut, 0, 3.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessRunner, PassesArgumentsAndEnvironmentAndPumpsWhileItWaits) {
    ensureApplication();
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString script = writeScript(
        dir, "cycle", "sleep 0.3; printf '%s|%s|%s' \"$1\" \"$2\" \"$NV7_PORT\" > \"$OUT\"");
    CountingPump pump;
    nv7::ProcessRunner runner(pump);
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("OUT"), out);
    environment.insert(QStringLiteral("NV7_PORT"), QStringLiteral("COM4"));
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));

    const nv7::ProgramOutcome outcome =
        runner.Run(script, {QStringLiteral("a b"), QStringLiteral("$c")}, environment, 5000);

    EXPECT_EQ(outcome.end, End::Exited);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("a b|$c|COM4"));
    // Every 50 ms or so, not in a tight loop.
    EXPECT_GE(pump.passes, 3);
    EXPECT_LE(pump.passes, 30);
}

TEST(ProcessRunner, AProgramThatIsNotThereIsNotStartedWithTheReason) {
    ensureApplication();
    QTemporaryDir dir;
    CountingPump pump;
    nv7::ProcessRunner runner(pump);
    const nv7::ProgramOutcome outcome =
        runner.Run(dir.filePath(QStringLiteral("no-such-relay")), {},
                   QProcessEnvironment::systemEnvironment(), 5000);
    EXPECT_EQ(outcome.end, End::NotStarted);
    EXPECT_FALSE(outcome.error.isEmpty());
}

// Whether the process runs: an orphan that nobody reaps stays a zombie,
// which has ended as much as it ever will.
bool processRuns(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) != "Z";
}

bool endsWithin(pid_t pid, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (processRuns(pid)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        ::usleep(20'000);
    }
    return true;
}

pid_t pidIn(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<pid_t>(file.readAll().trimmed().toInt());
}

// A relay script whose own child (a sleep) outlives the script's time limit:
// the child held our standard error open, so whoever read it saw its end
// only when the sleep was over.
TEST(ProcessRunner, AtTheLimitTheProgramsChildrenEndWithItAndLetGoOfOurErrors) {
    ensureApplication();
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    const QString script =
        writeScript(dir, "relay", "sleep 61 &\necho $! > \"$OUT\"\nwait\nexit 0");
    CountingPump pump;
    nv7::ProcessRunner runner(pump);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OUT"), pidFile);
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    const int savedError = ::dup(STDERR_FILENO);
    ::dup2(errors[1], STDERR_FILENO);
    ::close(errors[1]);

    const nv7::ProgramOutcome outcome = runner.Run(script, {}, environment, 500);

    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);
    EXPECT_EQ(outcome.end, End::TimedOut);
    const pid_t sleeper = pidIn(pidFile);
    ASSERT_GT(sleeper, 0);
    EXPECT_TRUE(endsWithin(sleeper, 2000));
    // Every writer of the pipe has gone: its reader sees the end at once.
    pollfd reader{errors[0], POLLIN, 0};
    ASSERT_EQ(::poll(&reader, 1, 3000), 1);
    char byte = 0;
    EXPECT_EQ(::read(errors[0], &byte, 1), 0);
    ::close(errors[0]);
    if (processRuns(sleeper))
        ::kill(sleeper, SIGKILL);
}

// A program that ends well but leaves a child behind: the child runs on
// (a delayed switch may need it) until this process exits.
TEST(ProcessRunner, WhatAProgramLeftRunningEndsWithThisProcess) {
    ensureApplication();
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    const QString script =
        writeScript(dir, "relay", "sleep 61 >/dev/null 2>&1 &\necho $! > \"$OUT\"");
    CountingPump pump;
    nv7::ProcessRunner runner(pump);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OUT"), pidFile);

    const nv7::ProgramOutcome outcome = runner.Run(script, {}, environment, 5000);

    EXPECT_EQ(outcome.end, End::Exited);
    const pid_t sleeper = pidIn(pidFile);
    ASSERT_GT(sleeper, 0);
    EXPECT_TRUE(processRuns(sleeper));
    // What runs at this process's exit.
    nv7::EndStartedProcessGroups();
    EXPECT_TRUE(endsWithin(sleeper, 2000));
    if (processRuns(sleeper))
        ::kill(sleeper, SIGKILL);
}

}  // namespace
