/*
 * Gives the benchmarks their output, their clock arithmetic and their child processes. runChild
 * starts a program, waits for its end and returns what it cost. SimProcess instead keeps a
 * simulator running for as long as the object lives, talking to it by a signal one way and lines
 * on its standard output the other. Failures come back as values: a problem text, an empty
 * optional or an exit status of -1.
 */
#include "bench/BenchSupport.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <cstdio>
#include <vector>

extern char** environ;

namespace nv7bench {

void print(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Flushed each time, so the text comes out at once even when standard output is a pipe or a
    // file.
    std::fflush(stdout);
}

void printError(const QString& text) {
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

QString fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

double secondsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

bool raisePriority() {
    sched_param parameter{};
    parameter.sched_priority = 1;
    // Process 0 is the caller itself. On Linux 1 is the lowest real-time priority, yet it already
    // runs ahead of all ordinary processes.
    return sched_setscheduler(0, SCHED_RR, &parameter) == 0;
}

QString programDirectory() {
    return QCoreApplication::applicationDirPath();
}

// problem is written on failure alone, so the caller passes it in empty and tests it afterwards.
SimProcess::SimProcess(const QString& program, const QStringList& arguments, QString& problem) {
    if (!dir_.isValid()) {
        problem = QStringLiteral("no temporary folder for the link");
        return;
    }
    link_ = dir_.path() + QStringLiteral("/rw");
    // The simulator's errors go straight to our standard error, which leaves its standard output
    // to the lines that are read here.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, QStringList{QStringLiteral("--link"), link_, QStringLiteral("--pace")} +
                                arguments);
    if (!process_.waitForStarted(5000)) {
        problem = program + QStringLiteral(": ") + process_.errorString();
        return;
    }
    // The first line has to be "ready " followed by exactly the path passed with --link. Another
    // line, or none within 5 seconds, counts as a failed start.
    if (!process_.waitForReadyRead(5000) ||
        QString::fromUtf8(process_.readLine()).trimmed() != QStringLiteral("ready ") + link_) {
        problem = QStringLiteral("nv7sim did not report its link");
    }
}

std::optional<DeviceSeconds> SimProcess::deviceTime() {
    // Without a running process processId() is 0, and kill(0, ...) would signal this process's own
    // group.
    if (process_.state() != QProcess::Running)
        return std::nullopt;
    ::kill(static_cast<pid_t>(process_.processId()), SIGUSR2);
    const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::seconds(3);
    while (SteadyClock::now() < deadline) {
        // Waits in slices of 100 ms, so the deadline is looked at again even if no full line
        // arrives.
        if (!process_.canReadLine()) {
            process_.waitForReadyRead(100);
            continue;
        }
        // A line that does not parse as a device time is passed over, and the reading goes on
        // until the deadline.
        if (std::optional<DeviceSeconds> time =
                parseDeviceTime(QString::fromUtf8(process_.readLine())))
            return time;
    }
    return std::nullopt;
}

SimProcess::~SimProcess() {
    if (process_.state() == QProcess::NotRunning)
        return;
    // Asks first and kills after 5 seconds. dir_ is declared before process_ and so destroyed
    // after it: the folder with the link goes last.
    process_.terminate();
    if (!process_.waitForFinished(5000))
        process_.kill();
}

// posix_spawn and wait4 rather than QProcess: the rusage that wait4 returns
// is the child's own, without this process's event loop in it.
ChildCost runChild(const QString& program, const QStringList& arguments,
                   const QStringList& environment, const QString& outputFile) {
    std::vector<QByteArray> argStore{program.toLocal8Bit()};
    for (const QString& a : arguments)
        argStore.push_back(a.toLocal8Bit());
    // The pointers lead into argStore, so they are taken once it is complete, and it must stay
    // unchanged until the spawn. envp and envStore below work the same way.
    std::vector<char*> argv;
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Starts from our own environment; an entry with a name already there replaces its value. Only
    // the first '=' separates: "A=b=c" sets A to "b=c".
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    std::vector<QByteArray> envStore;
    for (const QString& entry : env.toStringList())
        envStore.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const QByteArray out =
        outputFile.isEmpty() ? QByteArray("/dev/null") : outputFile.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Warnings of the programs (no sound device, records out of order) would
    // bury the figures; the exit status tells whether a run went wrong.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    ChildCost cost;
    const SteadyClock::time_point start = SteadyClock::now();
    pid_t pid = 0;
    // posix_spawn does not search PATH, so program must be a path. argv[0] is that same path.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // This return and the one after wait4 hand back the defaults: exit status -1 and zero costs.
    if (spawned != 0)
        return cost;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return cost;
    cost.wallSeconds = secondsBetween(start, SteadyClock::now());
    // 2 s and 500000 microseconds give 2.5.
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    cost.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    cost.peakResidentMiB = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    cost.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return cost;
}

}  // namespace nv7bench
