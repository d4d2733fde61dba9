#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace nv7 {

// One line of a worker's progress stream (`update --progress-json`).
struct WorkerEvent {
    QString name;  // "log", "step", "progress", "verdict", ...
    QJsonObject fields;

    QString text() const { return fields.value(QStringLiteral("text")).toString(); }
    int number(const char* key, int fallback = 0) const;
};

// The event of one line; nothing for a line that is no JSON object with an
// event name (a worker that prints something else is told, not trusted).
std::optional<WorkerEvent> ParseWorkerEvent(const QByteArray& line);

// What the supervisor knows of a unit once it has ended.
struct UnitOutcome {
    bool ok = false;
    QString failureClass;  // the record's name: "none", "write", ...
    QString failedStep;
    QStringList advice;
    QString versionBefore;
    QString versionAfter;
    std::optional<std::uint16_t> imageCrc;  // of what the worker wrote, from its record
    // Why the supervisor ended the unit itself (the worker died or hung);
    // empty when the worker gave the verdict.
    QString reason;
};

}  // namespace nv7
