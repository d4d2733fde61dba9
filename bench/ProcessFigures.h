#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace nv7bench {

// What /proc/<pid>/stat tells of a process.
struct ProcessStat {
    qint64 parent = 0;
    double cpuTicks = 0;  // user + system, in clock ticks (sysconf(_SC_CLK_TCK))
};

// From the text of /proc/<pid>/stat; the command name in parentheses may
// itself hold blanks and parentheses. Nothing when the text is cut short.
std::optional<ProcessStat> parseProcessStat(const QByteArray& text);
// The peak resident set (VmHWM) in KiB from the text of /proc/<pid>/status;
// nothing for a process without one (a zombie, a kernel thread).
std::optional<qint64> parsePeakResidentKiB(const QByteArray& text);

// The running processes whose parent is parent.
QList<qint64> childrenOf(qint64 parent);
// The CPU time the kernel has accounted to a running process itself, its
// children not included; 0 once it has gone.
double cpuSecondsOf(qint64 pid);
std::optional<qint64> peakResidentKiBOf(qint64 pid);
bool processExists(qint64 pid);

// One unit of a CSV record file: its port and verdict.
struct RecordedUnit {
    QString port;
    bool ok = false;
};

// Takes the whole records (lines ending in CR LF outside quotes) off the
// front of pending, which is what has been read of a record file so far, and
// returns the units among them; the header line and a line that is not a
// record give none, an unfinished line stays in pending.
QList<RecordedUnit> takeRecordedUnits(QByteArray& pending);

}  // namespace nv7bench
