/*
 * Reads the figures the kernel gives for processes under /proc, and picks unit verdicts out of a
 * growing CSV record. The parsers work on plain bytes, and thin functions by process number fetch
 * the text for them. A process may end between two calls; its file then reads as empty, and the
 * parsers answer with nothing.
 */
#include "bench/ProcessFigures.h"

#include <unistd.h>

#include <QDir>
#include <QFile>

#include "flows/UnitRecord.h"

namespace nv7bench {

namespace {

QByteArray readProcFile(qint64 pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The fields of one CSV line, quotes taken off and doubled quotes undone.
QStringList csvFields(const QByteArray& line) {
    QStringList fields;
    QByteArray field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A doubled quote inside quotes stands for one: "a""b" in the file gives a"b. The
            // second quote is skipped, or it would end the quoted part.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields << QString::fromUtf8(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no comma after it. "a,b," therefore gives three fields, the last one
    // empty.
    fields << QString::fromUtf8(field);
    return fields;
}

}  // namespace

std::optional<ProcessStat> parseProcessStat(const QByteArray& text) {
    // The name stands in parentheses and may itself contain spaces or a ')', so the last ')' is
    // the one that ends it.
    const qsizetype nameEnd = text.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    // After the name: state, ppid, ..., utime (the 14th field) and stime.
    const QList<QByteArray> fields = text.mid(nameEnd + 2).split(' ');
    // The list begins at the 3rd field of the file, so index n is field n + 3: index 1 is the
    // parent (4th), 11 and 12 are utime and stime (14th and 15th).
    if (fields.size() < 13)
        return std::nullopt;
    bool parentRead = false, userRead = false, systemRead = false;
    ProcessStat stat;
    stat.parent = fields[1].toLongLong(&parentRead);
    stat.cpuTicks = fields[11].toDouble(&userRead) + fields[12].toDouble(&systemRead);
    if (!parentRead || !userRead || !systemRead)
        return std::nullopt;
    return stat;
}

std::optional<qint64> parsePeakResidentKiB(const QByteArray& text) {
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("VmHWM:"))
            continue;
        // "VmHWM:    5120 kB" is trimmed to "5120 kB", and without its last three characters it
        // reads as 5120.
        const QByteArray value = line.mid(6).trimmed();
        if (!value.endsWith(" kB"))
            return std::nullopt;
        bool read = false;
        const qint64 kib = value.chopped(3).trimmed().toLongLong(&read);
        return read ? std::optional<qint64>(kib) : std::nullopt;
    }
    return std::nullopt;
}

// Finds direct children alone, by looking at the parent of each process listed. One that ends
// after the listing has no readable stat and is left out.
QList<qint64> childrenOf(qint64 parent) {
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const std::optional<ProcessStat> stat = parseProcessStat(readProcFile(pid, "stat"));
        if (stat && stat->parent == parent)
            children << pid;
    }
    return children;
}

double cpuSecondsOf(qint64 pid) {
    const std::optional<ProcessStat> stat = parseProcessStat(readProcFile(pid, "stat"));
    // 250 ticks at 100 a second make 2.5 seconds. A process that is gone gives 0.0, the same as
    // one that has used no time yet.
    return stat ? stat->cpuTicks / static_cast<double>(sysconf(_SC_CLK_TCK)) : 0.0;
}

std::optional<qint64> peakResidentKiBOf(qint64 pid) {
    return parsePeakResidentKiB(readProcFile(pid, "status"));
}

bool processExists(qint64 pid) {
    // A zombie has no memory figures left: it has ended.
    return QFile::exists(QStringLiteral("/proc/%1").arg(pid)) && peakResidentKiBOf(pid).has_value();
}

// pending must begin at the start of a record. Complete records are removed from it and an
// unfinished rest stays, so the caller appends new bytes and calls again.
QList<RecordedUnit> takeRecordedUnits(QByteArray& pending) {
    static const QStringList keys = nv7::UnitRecordKeys();
    static const qsizetype portField = keys.indexOf(QStringLiteral("port"));
    static const qsizetype verdictField = keys.indexOf(QStringLiteral("verdict"));
    QList<RecordedUnit> units;
    bool quoted = false;
    qsizetype lineStart = 0;
    // Stops one byte short of the end: a '\r' that came without its '\n' waits for the next call.
    for (qsizetype i = 0; i + 1 < pending.size(); ++i) {
        // A doubled quote switches this twice and so changes nothing. Line ends inside quotes
        // belong to the field and do not end the record.
        if (pending[i] == '"')
            quoted = !quoted;
        if (quoted || pending[i] != '\r' || pending[i + 1] != '\n')
            continue;
        const QStringList fields = csvFields(pending.mid(lineStart, i - lineStart));
        lineStart = i + 2;
        ++i;
        if (fields.size() != keys.size())
            continue;
        const QString verdict = fields[verdictField];
        // A heading line of the keys has the right number of fields too, but its verdict field
        // reads "verdict", so it is dropped here.
        if (verdict != QLatin1String("OK") && verdict != QLatin1String("NG"))
            continue;
        units.push_back({fields[portField], verdict == QLatin1String("OK")});
    }
    // Cuts after the last complete record. Any quote in the rest is counted afresh by the next
    // call, which starts with quoted false.
    pending.remove(0, lineStart);
    return units;
}

}  // namespace nv7bench
