/*
 * Splits one line of worker output into an event name and its remaining JSON fields.
 */
#include "station/WorkerEvents.h"

#include <QJsonDocument>

namespace nv7 {

int WorkerEvent::number(const char* key, int fallback) const {
    const QJsonValue value = fields.value(QLatin1String(key));
    // toInt also gives the fallback for a number that is not whole, such as 1.5.
    return value.isDouble() ? value.toInt(fallback) : fallback;
}

std::optional<WorkerEvent> ParseWorkerEvent(const QByteArray& line) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    WorkerEvent event;
    event.fields = document.object();
    // take removes the name from the fields; a missing or non-string name becomes empty and is
    // rejected below.
    event.name = event.fields.take(QStringLiteral("event")).toString();
    if (event.name.isEmpty())
        return std::nullopt;
    return event;
}

}  // namespace nv7
