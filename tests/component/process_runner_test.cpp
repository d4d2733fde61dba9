// Real programs run by the power switch's runner: a little shell script per
// case in the test's own folder, each over in well under a second.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>

#include "flows/PowerSwitch.h"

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

}  // namespace
