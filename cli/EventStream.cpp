/*
 * Turns an event's name and fields into one compact JSON line and hands it to the sink, or to
 * standard output without one. EmitText goes through Emit, and Emit through EventLine. SetOn
 * replaces switch and sink together for the whole process.
 */
#include "cli/EventStream.h"

#include <QJsonDocument>

#include "cli/ConsoleServices.h"

namespace nv7cli::EventStream {

namespace {

bool streamOn = false;
std::function<void(const QByteArray&)> streamSink;

}  // namespace

bool On() {
    return streamOn;
}

void SetOn(bool on, std::function<void(const QByteArray&)> sink) {
    streamOn = on;
    streamSink = std::move(sink);
}

QByteArray EventLine(const QString& event, QJsonObject fields) {
    // Inserted last, so the event's name replaces any "event" key among the fields.
    fields.insert(QStringLiteral("event"), event);
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

void Emit(const QString& event, QJsonObject fields) {
    if (!streamOn)
        return;
    const QByteArray line = EventLine(event, std::move(fields)) + '\n';
    if (streamSink)
        streamSink(line);
    else
        writeStandardOutput(line);
}

void EmitText(const QString& event, const QString& text) {
    Emit(event, {{QStringLiteral("text"), text}});
}

}  // namespace nv7cli::EventStream
