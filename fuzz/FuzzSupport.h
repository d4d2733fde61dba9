#pragma once

// What the fuzz targets share: the check that turns a broken invariant into
// a finding, and a controller whose port hands in the fuzz input as the
// bytes of a device, on a simulated clock.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "link/FlashWrRx1.h"
#include "link/OperatorDisplay.h"
#include "platform/Clock.h"
#include "platform/LogMemo.h"
#include "platform/MessagePump.h"
#include "platform/SerialPort.h"

namespace nv7fuzz {

using Bytes = std::vector<std::uint8_t>;

// A broken invariant: says which and aborts, so that libFuzzer keeps the
// input as a crash artifact.
[[noreturn]] void invariantBroken(const char* condition, const char* file, int line);

#define FUZZ_CHECK(condition)           \
    ((condition) ? static_cast<void>(0) \
                 : ::nv7fuzz::invariantBroken(#condition, __FILE__, __LINE__))

// How the device's bytes reach the port: the first chunk 5 ms after the
// controller's first write, then one chunk every gapMs.
struct DeliveryShape {
    std::size_t chunkBytes = 0;  // 0: every byte in one chunk
    std::uint32_t gapMs = 0;

    // From one input byte: bits 0-3 the chunk size (0: whole), bits 4-7 the gap in 4 ms steps.
    static DeliveryShape fromByte(std::uint8_t byte);
    bool whole() const { return chunkBytes == 0; }
};

constexpr std::uint32_t kFirstChunkDelayMs = 5;

// A device that says nothing until the controller has written to it, then
// sends the bytes given, shaped as asked, whatever was written. It is also
// the message pump: pumping hands in what is due; a pause ends when bytes
// come in, as the shipped pump's does.
class DeviceBytesPort final : public nv7::SerialPort, public nv7::MessagePump {
  public:
    DeviceBytesPort(nv7::SimulatedClock& clock, Bytes bytes, DeliveryShape shape)
        : clock_(clock), bytes_(std::move(bytes)), shape_(shape) {}

    void setPortName(const QString& name) override { name_ = name; }
    QString portName() const override { return name_; }
    void setBaudRate(std::int32_t bps) override { baud_ = bps; }
    std::int32_t baudRate() const override { return baud_; }
    void setParity(nv7::Parity) override {}
    void setFlowControl(nv7::FlowControl) override {}
    bool open(QString*) override {
        open_ = true;
        return true;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void setRts(bool) override {}
    void setDtr(bool) override {}
    std::int64_t write(const std::uint8_t* data, std::size_t count) override;
    std::size_t read(std::uint8_t* data, std::size_t count) override;

    void processMessages() override;
    void waitForMessages(std::uint32_t ms) override;
    void wake() override { woken_ = true; }

    // Milliseconds after the first write at which byte index is handed in.
    std::uint64_t arrivalAfterWriteMs(std::size_t index) const;
    std::optional<std::uint64_t> firstWriteMs() const { return firstWrite_; }
    std::size_t writes() const { return writes_; }
    const Bytes& lastWrite() const { return lastWrite_; }

  private:
    std::optional<std::uint64_t> nextDueMs() const;

    nv7::SimulatedClock& clock_;
    const Bytes bytes_;
    const DeliveryShape shape_;
    QString name_;
    std::int32_t baud_ = 0;
    bool open_ = false;
    bool woken_ = false;
    std::optional<std::uint64_t> firstWrite_;
    std::size_t writes_ = 0;
    Bytes lastWrite_;
    std::size_t handedIn_ = 0;  // bytes_ before this have arrived
    Bytes arrived_;             // arrived, not yet read
    std::size_t readFrom_ = 0;
};

// Keeps the log lines, bounded as the window's memo is.
class KeptMemo final : public nv7::LogMemo {
  public:
    int lineCount() const override { return static_cast<int>(lines.size()); }
    void clear() override { lines.clear(); }
    void appendLine(const QString& line) override { lines << line; }
    QStringList lines;
};

// The demo codes of config/access.ini.example, as the tests use them.
nv7::AccessSettings demoAccessSettings();

// A controller with the default settings (RX231, 19200 bit/s) or another
// CPU, its port open, every log on, the device sending `bytes`.
struct FuzzedController {
    FuzzedController(Bytes bytes, DeliveryShape shape, std::int32_t cpuType = 5);
    ~FuzzedController();

    // Simulated milliseconds since the first write.
    std::uint64_t elapsedSinceWriteMs() const;

    nv7::SimulatedClock clock{100000};
    nv7::ScopedProcessClock scopedClock{clock};
    KeptMemo memo;
    nv7::SilentDisplay display;
    DeviceBytesPort* port = nullptr;  // owned by the controller
    std::unique_ptr<nv7::TFlashWrRXCont> cont;
};

// Whether text holds only printable ASCII.
bool isPrintableAscii(const QString& text);

}  // namespace nv7fuzz
