#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/SerialPort.h"

namespace nv7bench {

// Passes everything through to the real port and keeps account of the bytes
// that cross it, with the time of each write and read, so the benchmark
// measures what actually went over the line rather than what it expects to.
class CountingPort final : public nv7::SerialPort {
  public:
    using Clock = std::chrono::steady_clock;
    struct Transfer {
        Clock::time_point began;  // write: when it was handed to the port; read: as at
        Clock::time_point at;     // write: when the port returned; read: when the bytes were taken
        std::size_t count;
        bool sent;
        std::int32_t bitsPerSecond;  // the port's speed then: the bytes' wire time
        std::uint8_t first;          // the first byte, telling an R/W frame (STX) apart
    };

    explicit CountingPort(std::unique_ptr<nv7::SerialPort> inner);

    void setPortName(const QString& name) override { inner_->setPortName(name); }
    QString portName() const override { return inner_->portName(); }
    void setBaudRate(std::int32_t bitsPerSecond) override { inner_->setBaudRate(bitsPerSecond); }
    std::int32_t baudRate() const override { return inner_->baudRate(); }
    void setParity(nv7::Parity parity) override { inner_->setParity(parity); }
    void setFlowControl(nv7::FlowControl flow) override { inner_->setFlowControl(flow); }
    bool open(QString* reason) override;
    void close() override { inner_->close(); }
    bool isOpen() const override { return inner_->isOpen(); }
    QString deviceIdentity() const override { return inner_->deviceIdentity(); }
    void setRts(bool on) override { inner_->setRts(on); }
    void setDtr(bool on) override { inner_->setDtr(on); }
    std::int64_t write(const std::uint8_t* data, std::size_t count) override;
    std::size_t read(std::uint8_t* data, std::size_t count) override;

    // Starts a fresh account; transfers are recorded only while counting.
    void startCounting();
    void stopCounting() { counting_ = false; }
    std::uint64_t sentBytes() const { return sent_; }
    std::uint64_t receivedBytes() const { return received_; }
    const std::vector<Transfer>& transfers() const { return transfers_; }
    // The time the counted bytes need on the wire at 10 bits each, every
    // transfer at the speed the port ran at.
    double wireSeconds() const;
    // When the port was being opened, while counting.
    struct Span {
        Clock::time_point from, to;
    };
    const std::vector<Span>& openings() const { return openings_; }

  private:
    std::unique_ptr<nv7::SerialPort> inner_;
    bool counting_ = false;
    std::uint64_t sent_ = 0;
    std::uint64_t received_ = 0;
    std::vector<Transfer> transfers_;
    std::vector<Span> openings_;
};

}  // namespace nv7bench
