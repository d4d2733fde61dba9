#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace nv7cli {

// The progress stream of `update --progress-json`: standard output carries
// one JSON object a line and nothing else, for a supervisor (the station
// window) or a line controller. Every object has "event"; docs/station.md lists them.
namespace EventStream {

// The version of the stream's format, in the "hello" event.
inline constexpr int kFormatVersion = 1;
// How often an idle worker says it is alive: a supervisor takes a longer
// silence for a hang.
inline constexpr int kHeartbeatMs = 2000;

// Whether the stream is on for this process. Off, the emitters do nothing
// and the console prints text as usual.
bool On();
// Lines go to standard output unless a sink is given (tests).
void SetOn(bool on, std::function<void(const QByteArray&)> sink = {});

// Writes one event line to standard output.
void Emit(const QString& event, QJsonObject fields = {});

// A text event: {"event": event, "text": text}.
void EmitText(const QString& event, const QString& text);

// The compact line of an event, without its line end.
QByteArray EventLine(const QString& event, QJsonObject fields);

}  // namespace EventStream

}  // namespace nv7cli
