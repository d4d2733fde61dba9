#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "platform/SerialPort.h"
#include "sim/model/DeviceModel.h"
#include "sim/model/HostLine.h"

namespace nv7test {

// A serial port whose far end is the in-process device model, on the
// simulated clock. The model hears the port's speed; a parity other than
// none garbles every byte, as it would on the real line.
class SimLinkPort : public nv7::SerialPort {
  public:
    SimLinkPort(nv7sim::DeviceModel& device, nv7::SimulatedClock& clock)
        : device_(device), clock_(clock) {}

    // With names registered only those open; otherwise any name opens.
    void registerPort(const QString& name) { names_ << name; }

    void setPortName(const QString& name) override { name_ = name; }
    QString portName() const override { return name_; }
    void setBaudRate(std::int32_t bps) override { baud_ = bps; }
    std::int32_t baudRate() const override { return baud_; }
    void setParity(nv7::Parity parity) override { parity_ = parity; }
    void setFlowControl(nv7::FlowControl flow) override { flow_ = flow; }
    bool open(QString* reason) override;
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    QString deviceIdentity() const override { return openedIdentity_; }
    void setRts(bool) override {}
    void setDtr(bool) override {}
    std::int64_t write(const std::uint8_t* data, std::size_t count) override;
    std::size_t read(std::uint8_t* data, std::size_t count) override;

    // What the model has sent by now reaches the port, as the line hands it
    // over; the event fires.
    void deliverDue();
    // When the next thing happens on the line: a byte handed to the port or a
    // host byte reaching the device (ms on the simulated clock).
    std::optional<std::uint64_t> nextEventMs() const;

    // How the adapter hands bytes over; the default is every byte at the wire rate.
    void setLineShape(const nv7sim::LineShape& shape) { line_ = nv7sim::HostLine(shape); }

    nv7sim::DeviceModel& device() { return device_; }
    nv7::FlowControl flowControl() const { return flow_; }

    // The R/W taken off an adapter that stays: the port opens, but nothing
    // reaches the device and nothing comes back.
    void setDeviceAttached(bool attached) { attached_ = attached; }
    // The adapter unplugged with the R/W: the device path is gone, an open
    // port fails as a pulled adapter's does, and it cannot be opened again.
    void setPathPresent(bool present);
    // A line that echoes the host (an RS-485 adapter with its echo on): each
    // byte written comes back as it crosses the wire, among the device's.
    void setEcho(bool echo) { echo_ = echo; }
    // Another device behind the same name from the next open on (a new
    // pseudo-terminal, an adapter plugged in again).
    void setDeviceIdentity(const QString& identity) { identity_ = identity; }

  private:
    std::uint32_t lineSpeed() const;

    nv7sim::DeviceModel& device_;
    nv7::SimulatedClock& clock_;
    QStringList names_;
    QString name_;
    std::int32_t baud_ = 9600;
    nv7::Parity parity_ = nv7::Parity::None;
    nv7::FlowControl flow_ = nv7::FlowControl::None;
    bool open_ = false;
    bool attached_ = true;
    bool pathPresent_ = true;
    QString identity_ = QStringLiteral("unit 1");
    QString openedIdentity_;
    std::vector<std::uint8_t> arrived_;
    nv7sim::HostLine line_;
    bool echo_ = false;
    std::deque<nv7sim::ArrivedByte> echoed_;  // not yet due
};

// The message pump of a test: each pass delivers what the line has handed
// over by now. Its pause ends as the shipped pump's does: at the simulated
// moment the first bytes are handed in, not at the end of the pause.
class SimLinkPump : public nv7::MessagePump {
  public:
    SimLinkPump(SimLinkPort& port, nv7::SimulatedClock& clock) : port_(port), clock_(clock) {}
    void processMessages() override { port_.deliverDue(); }
    void waitForMessages(std::uint32_t ms) override;
    void wake() override { woken_ = true; }
    bool pauseEndsOnBytes() const override { return !plainPause; }

    // The plain pause of a pump without an event loop: always the full ms.
    bool plainPause = false;

  private:
    SimLinkPort& port_;
    nv7::SimulatedClock& clock_;
    bool woken_ = false;
};

}  // namespace nv7test
