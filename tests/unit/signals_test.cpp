// The interrupt watch and the tie of a child to this process, against the
// real signals of this system.
#include "platform/Signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <chrono>
#include <string>
#include <thread>

namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "platform_unit_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

bool handledByDefault(int signalNumber) {
    struct sigaction current = {};
    sigaction(signalNumber, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

class InterruptWatchTest : public ::testing::TestWithParam<int> {};

TEST_P(InterruptWatchTest, TheSignalReachesTheEventLoopAndTheDefaultComesBack) {
    application();
    const int signalNumber = GetParam();
    // As a program started from a terminal has it, also when the tests run
    // as a script's background job (SIGINT ignored from the start).
    ::signal(signalNumber, SIG_DFL);
    int calls = 0;
    {
        QEventLoop loop;
        const nv7::InterruptWatch watch([&] {
            ++calls;
            loop.quit();
        });
        ASSERT_TRUE(watch.active());
        EXPECT_FALSE(handledByDefault(signalNumber));
        // Without the watch this would end the test program.
        ASSERT_EQ(::raise(signalNumber), 0);
        EXPECT_EQ(calls, 0) << "called from the signal handler, not the event loop";
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(handledByDefault(SIGINT));
    EXPECT_TRUE(handledByDefault(SIGTERM));
}

INSTANTIATE_TEST_SUITE_P(InterruptAndEnd, InterruptWatchTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

// A program started in the background by a script has SIGINT ignored, so
// that Ctrl+C for the script's foreground program does not reach it: the
// watch keeps it so, and SIGTERM still reaches the watch.
TEST(InterruptWatchTest, AnInterruptIgnoredFromTheStartStaysIgnored) {
    application();
    ASSERT_NE(::signal(SIGINT, SIG_IGN), SIG_ERR);
    int calls = 0;
    {
        QEventLoop loop;
        const nv7::InterruptWatch watch([&] {
            ++calls;
            loop.quit();
        });
        ASSERT_TRUE(watch.active());
        ASSERT_EQ(::raise(SIGINT), 0);
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(calls, 0) << "an ignored interrupt reached the watch";
        ASSERT_EQ(::raise(SIGTERM), 0);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(calls, 1);
    }
    struct sigaction after = {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    ::signal(SIGINT, SIG_DFL);
    EXPECT_TRUE(handledByDefault(SIGTERM));
}

// "R", "S", "Z", ... of /proc/<pid>/stat; empty when the process is gone.
QByteArray processState(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName < 0 ? QByteArray() : line.mid(afterName + 2, 1);
}

// A middle process starts a child prepared as QProcess would prepare it and
// then ends; the child must not live on.
TEST(EndWithThisProcess, TheChildEndsWhenItsParentEnds) {
    QProcess process;
    nv7::EndWithThisProcess(process);
    const std::function<void()> prepareChild = process.childProcessModifier();
    ASSERT_TRUE(prepareChild);

    int ready[2];
    int report[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(report), 0);
    const pid_t middle = ::fork();
    ASSERT_GE(middle, 0);
    if (middle == 0) {
        const pid_t child = ::fork();
        if (child == 0) {
            prepareChild();
            [[maybe_unused]] const ssize_t sent = ::write(ready[1], "x", 1);
            ::pause();
            ::_exit(0);
        }
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(ready[0], &byte, 1);
        [[maybe_unused]] const ssize_t sent = ::write(report[1], &child, sizeof child);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(middle, &status, 0), middle);
    pid_t child = 0;
    ASSERT_EQ(::read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    for (int fd : {ready[0], ready[1], report[0], report[1]})
        ::close(fd);

    // The child is gone or a zombie that nobody has reaped yet.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    QByteArray state = processState(child);
    while (!state.isEmpty() && state != "Z" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        state = processState(child);
    }
    if (!state.isEmpty() && state != "Z")
        ::kill(child, SIGKILL);
    EXPECT_TRUE(state.isEmpty() || state == "Z") << "the child is still running: " << state.data();
}

}  // namespace
