// What the station bench reads: /proc/<pid>/stat and status, and the record
// file the station writes, line by line as it grows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>

#include "bench/ProcessFigures.h"
#include "flows/UnitRecord.h"

namespace nv7bench {
namespace {

TEST(BenchProcessStat, TakesParentAndCpuTicksAfterTheLastParenthesis) {
    struct Case {
        const char* text;
        bool valid;
        qint64 parent;
        double ticks;
    };
    const Case cases[] = {
        {"4242 (nv7update-cli) S 4200 4242 4200 0 -1 4194560 900 0 0 0 37 5 0 0 20 0 1 0", true,
         4200, 42},
        // A command name with blanks and parentheses of its own.
        {"17 (a) b (c) R 1 17 17 0 -1 0 0 0 0 0 1000 250 0 0 20 0 1 0", true, 1, 1250},
        {"17 (cut) S 1 17 17 0 -1 0 0 0 0 0 10", false, 0, 0},
        {"17 cut S 1 17 17 0 -1 0 0 0 0 0 10 20 0 0", false, 0, 0},
        {"17 (x) S one 17 17 0 -1 0 0 0 0 0 10 20 0 0", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<ProcessStat> stat = parseProcessStat(QByteArray(c.text));
        ASSERT_EQ(stat.has_value(), c.valid) << c.text;
        if (!stat)
            continue;
        EXPECT_EQ(stat->parent, c.parent) << c.text;
        EXPECT_DOUBLE_EQ(stat->cpuTicks, c.ticks) << c.text;
    }
}

TEST(BenchProcessStatus, TakesThePeakResidentSetInKiB) {
    EXPECT_EQ(parsePeakResidentKiB("Name:\tnv7update\nVmPeak:\t  900000 kB\nVmHWM:\t   "
                                   "81234 kB\nVmRSS:\t   80000 kB\n"),
              81234);
    // A zombie's status has no memory lines.
    EXPECT_FALSE(parsePeakResidentKiB("Name:\tnv7update-cli\nState:\tZ (zombie)\n").has_value());
    EXPECT_FALSE(parsePeakResidentKiB("VmHWM:\t   lots\n").has_value());
}

// The bench's own entry in /proc agrees with what the process knows of itself.
TEST(BenchProcessStatus, ReadsThisProcessAndFindsItAmongItsParentsChildren) {
    const qint64 self = QCoreApplication::applicationPid();
    EXPECT_TRUE(processExists(self));
    EXPECT_GT(peakResidentKiBOf(self).value_or(0), 0);
    EXPECT_TRUE(childrenOf(getppid()).contains(self));
    EXPECT_FALSE(childrenOf(self).contains(self));
}

nv7::UnitRecord unit(const QString& port, bool ok, const QString& station) {
    nv7::UnitRecord record;
    record.start = QDateTime(QDate(2026, 12, 18), QTime(1, 2, 3));
    record.station = station;
    record.port = port;
    record.ok = ok;
    record.image = QStringLiteral("embedded");
    if (!ok)
        record.failedStep = QString::fromLatin1(nv7::FailedStep::Write);
    return record;
}

TEST(BenchRecordFile, TakesEachWholeRecordOnceAndKeepsTheUnfinishedOne) {
    // The file as the station writes it: the header, then one line a unit;
    // a host name with a comma, a quote and a line end is quoted.
    const QByteArray file =
        nv7::UnitRecordCsvHead() +
        nv7::UnitRecordCsvLine(unit(QStringLiteral("COM1"), true, QStringLiteral("bench"))) +
        nv7::UnitRecordCsvLine(
            unit(QStringLiteral("COM3"), false, QStringLiteral("line 2, \"b\"\r\nx"))) +
        nv7::UnitRecordCsvLine(unit(QStringLiteral("COM12"), true, QStringLiteral("bench")));
    // Read in every possible two pieces: the same units, none twice.
    for (qsizetype cut = 0; cut <= file.size(); ++cut) {
        QByteArray pending = file.left(cut);
        QList<RecordedUnit> units = takeRecordedUnits(pending);
        pending += file.mid(cut);
        units += takeRecordedUnits(pending);
        ASSERT_EQ(units.size(), 3) << "cut at " << cut;
        EXPECT_EQ(units[0].port, QStringLiteral("COM1"));
        EXPECT_TRUE(units[0].ok);
        EXPECT_EQ(units[1].port, QStringLiteral("COM3"));
        EXPECT_FALSE(units[1].ok);
        EXPECT_EQ(units[2].port, QStringLiteral("COM12"));
        EXPECT_TRUE(units[2].ok);
        EXPECT_TRUE(pending.isEmpty()) << "cut at " << cut;
    }
}

TEST(BenchRecordFile, PassesOverLinesThatAreNoRecord) {
    QByteArray pending = "not,a,record\r\n" + nv7::UnitRecordCsvHead() + "COM1,OK\r\n";
    EXPECT_TRUE(takeRecordedUnits(pending).isEmpty());
    EXPECT_TRUE(pending.isEmpty());
}

}  // namespace
}  // namespace nv7bench
