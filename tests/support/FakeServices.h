#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "link/OperatorDisplay.h"
#include "platform/AccessSettings.h"
#include "platform/Clock.h"
#include "platform/LogMemo.h"
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/SerialPort.h"
#include "sim/model/HostLine.h"

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[';
    for (const QString& text : list)
        *os << '"' << text.toStdString() << "\", ";
    *os << ']';
}

namespace nv7test {

using Bytes = std::vector<std::uint8_t>;

class RecordingMemo : public nv7::LogMemo {
  public:
    int lineCount() const override { return static_cast<int>(lines.size()); }
    void clear() override {
        lines.clear();
        ++clears;
    }
    void appendLine(const QString& line) override { lines << line; }
    QString all() const { return lines.join(QLatin1Char('\n')); }

    QStringList lines;
    int clears = 0;
};

class RecordingMessageBox : public nv7::MessageBox {
  public:
    void showMessage(const QString& text) override { messages << text; }
    QStringList messages;
};

class RecordingDisplay : public nv7::OperatorDisplay {
  public:
    void setStepTitle(const QString& text) override { titles << text; }
    void setAddressText(const QString& text) override { addresses << text; }
    void setGauge(int percent) override { gauge.push_back(percent); }
    void setStatusText(const QString& text) override { statusTexts << text; }
    void setUpdateCommandsEnabled(bool enabled) override { updateCommandsEnabled = enabled; }
    void setWindowEnabled(bool enabled) override { windowEnabled = enabled; }

    QStringList titles, addresses, statusTexts;
    std::vector<int> gauge;
    bool updateCommandsEnabled = true;
    bool windowEnabled = true;
};

// The demo codes of config/access.ini.example.
nv7::AccessSettings demoAccessSettings();

// The pause of a reply wait's pass as the shipped pump makes it, on the
// simulated clock: up to ms, over at the moment bytes are handed in (woken).
// deliver hands in what is due now; nextEventMs says when more will be.
void pauseUntilWoken(nv7::SimulatedClock& clock, std::uint32_t ms, bool& woken,
                     const std::function<void()>& deliver,
                     const std::function<std::optional<std::uint64_t>()>& nextEventMs);

// A device behind the serial interface that answers each write with the
// next scripted reply after a delay on the simulated clock. Replies cross
// the line at the wire rate of the port's speed and reach the port as the
// line shape hands them over. It is also the message pump: pumping delivers
// whatever has become due, and its pause ends when bytes come in.
class ScriptedPort : public nv7::SerialPort, public nv7::MessagePump {
  public:
    explicit ScriptedPort(nv7::SimulatedClock& clock) : clock_(clock) {}

    // The reply to the next write that has none yet; an empty reply is silence.
    void replyNext(Bytes bytes, std::uint32_t delayMs = 5) {
        script_.push_back({std::move(bytes), delayMs});
    }
    void silenceNext() { script_.push_back({{}, 0}); }
    // Bytes that reach the port on their own, whole, at the given time from now.
    void injectLater(Bytes bytes, std::uint32_t delayMs) {
        pending_.push_back({clock_.now() + delayMs, std::move(bytes), false});
    }

    void setPortName(const QString& name) override { name_ = name; }
    QString portName() const override { return name_; }
    void setBaudRate(std::int32_t bps) override { baud_ = bps; }
    std::int32_t baudRate() const override { return baud_; }
    void setParity(nv7::Parity parity) override { parity_ = parity; }
    void setFlowControl(nv7::FlowControl flow) override { flow_ = flow; }
    bool open(QString* reason) override;
    void close() override {
        open_ = false;
        ++closes;
    }
    bool isOpen() const override { return open_; }
    void setRts(bool on) override { rts = on; }
    void setDtr(bool on) override { dtr = on; }
    std::int64_t write(const std::uint8_t* data, std::size_t count) override;
    std::size_t read(std::uint8_t* data, std::size_t count) override;
    void processMessages() override;
    void waitForMessages(std::uint32_t ms) override;
    void wake() override { woken_ = true; }
    // The plain pause of a pump without an event loop: always the full ms.
    bool plainPause = false;
    void setLineShape(const nv7sim::LineShape& shape) { line_ = nv7sim::HostLine(shape); }

    // Hands a line error to the controller as the port's event would.
    void raiseLineError(nv7::LineErrors errors) { notifyLineError(errors); }

    // Answers writes that have no scripted reply: the written bytes and the
    // port's speed in, the reply out (empty for silence), due after 5 ms.
    std::function<Bytes(const Bytes& written, std::int32_t baud)> responder;

    std::vector<Bytes> writes;
    std::vector<std::uint64_t> writeTimes;
    // A line that echoes the host (an RS-485 adapter with its echo on): every
    // write comes back over the wire, ahead of its reply.
    bool echo = false;
    bool failOpen = false;
    QStringList failOpenPorts;  // ports whose open fails, whatever failOpen says
    bool rts = false, dtr = false;
    int opens = 0, closes = 0;
    nv7::Parity parity_ = nv7::Parity::None;
    nv7::FlowControl flow_ = nv7::FlowControl::None;

  private:
    struct Scripted {
        Bytes bytes;
        std::uint32_t delayMs;
    };
    struct Pending {
        std::uint64_t due;
        Bytes bytes;
        bool wireTimed = true;  // crosses the wire from due on; else all there at due
    };
    nv7::SimulatedClock& clock_;
    QString name_;
    std::int32_t baud_ = 0;
    bool open_ = false;
    std::optional<std::uint64_t> nextEventMs() const;
    void putDueOnLine();

    std::deque<Scripted> script_;
    std::vector<Pending> pending_;
    Bytes arrived_;
    nv7sim::HostLine line_;
    std::uint64_t lineFreeMicros_ = 0;
    bool woken_ = false;
};

}  // namespace nv7test
