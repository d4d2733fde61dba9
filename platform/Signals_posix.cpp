#include "platform/Signals.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace nv7 {

namespace {

// SIGINT and SIGTERM reach the event loop through this pipe: a signal
// handler may do little more than write to it.
int signalPipe[2] = {-1, -1};

// The groups of the programs started with their own group, ended at exit.
// Only the event loop's thread starts programs.
std::vector<pid_t>& startedGroups() {
    static std::vector<pid_t> groups;
    return groups;
}

bool groupRuns(pid_t group) {
    return ::kill(-group, 0) == 0 || errno == EPERM;
}

// What each watched signal did before the watch, restored when it ends.
struct sigaction previousInterrupt = {};
struct sigaction previousEnd = {};

// A signal this process was started with ignored (a job started with "&" by
// a script ignores SIGINT, so that Ctrl+C meant for the script's foreground
// program does not reach it) stays ignored, as programs keep that rule.
void watchUnlessIgnored(int signalNumber, const struct sigaction& action,
                        struct sigaction& previous) {
    sigaction(signalNumber, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN)
        sigaction(signalNumber, &action, nullptr);
}

void forwardSignal(int signalNumber) {
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

struct InterruptWatch::Watch {
    std::unique_ptr<QSocketNotifier> notifier;
};

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt) {
    if (::pipe(signalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    watchUnlessIgnored(SIGINT, action, previousInterrupt);
    watchUnlessIgnored(SIGTERM, action, previousEnd);

    watch_ = std::make_unique<Watch>();
    watch_->notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(watch_->notifier.get(), &QSocketNotifier::activated,
                     [onInterrupt = std::move(onInterrupt)] {
                         char byte = 0;
                         [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
                         onInterrupt();
                     });
}

InterruptWatch::~InterruptWatch() {
    if (!watch_)
        return;
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousEnd, nullptr);
    watch_.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

bool InterruptWatch::active() const {
    return watch_ != nullptr;
}

void IgnoreBrokenPipe() {
    ::signal(SIGPIPE, SIG_IGN);
}

void EndWithThisProcess(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

void LeadOwnProcessGroup(QProcess& process) {
    process.setChildProcessModifier([] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
}

void EndProcessGroupAtExit(QProcess& process) {
    const auto group = static_cast<pid_t>(process.processId());
    if (group <= 0)
        return;
    std::vector<pid_t>& groups = startedGroups();
    static const bool registered = std::atexit(EndStartedProcessGroups) == 0;
    (void)registered;
    // A group whose every process has ended is done with: its number may
    // come back as another program's.
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [](pid_t started) { return !groupRuns(started); }),
                 groups.end());
    groups.push_back(group);
}

void EndProcessGroup(QProcess& process) {
    const auto group = static_cast<pid_t>(process.processId());
    if (group > 0)
        ::kill(-group, SIGKILL);
    process.kill();
}

void EndStartedProcessGroups() {
    std::vector<pid_t>& groups = startedGroups();
    for (const pid_t group : groups)
        ::kill(-group, SIGKILL);
    groups.clear();
}

}  // namespace nv7
