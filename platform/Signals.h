#pragma once

#include <QProcess>
#include <functional>
#include <memory>

namespace nv7 {

// While it lives, the operator's interrupt (Ctrl+C) and the system's request
// to end the process call onInterrupt from the event loop instead of ending
// the process; afterwards each does again what it did before. A signal that
// the process was started with ignored stays ignored. One watch at a time.
class InterruptWatch {
  public:
    explicit InterruptWatch(std::function<void()> onInterrupt);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // False when the watch could not be set up; nothing is watched then.
    bool active() const;

  private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

// A write to a pipe whose reader has gone fails with an error instead of
// ending the process: the writer stops that output and finishes its work.
void IgnoreBrokenPipe();

// Makes the process, when it is started, end as soon as this process ends,
// however this one ends.
void EndWithThisProcess(QProcess& process);

// Makes the process, when it is started, lead a process group of its own
// (a session) that its children join, so that a program that has started
// others can be ended as a whole. It also ends when this process ends.
void LeadOwnProcessGroup(QProcess& process);
// Once the process has started: what still runs of its group is ended when
// this process exits (or at EndStartedProcessGroups), since a child left
// behind holds our standard error open.
void EndProcessGroupAtExit(QProcess& process);
// Ends every process of the group that the started process leads, itself
// included.
void EndProcessGroup(QProcess& process);
// Ends what still runs of every group handed to EndProcessGroupAtExit.
void EndStartedProcessGroups();

}  // namespace nv7
