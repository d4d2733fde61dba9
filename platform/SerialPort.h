#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace nv7 {

enum class Parity { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
enum class FlowControl { None, Hardware, Software };

// Line errors in the order in which the controller names them.
enum LineError : unsigned {
    LineErrorFrame = 1u << 0,
    LineErrorParity = 1u << 1,
    LineErrorOverrun = 1u << 2,
    LineErrorBreak = 1u << 3,
    LineErrorIO = 1u << 4,
    LineErrorMode = 1u << 5,
    LineErrorRxOver = 1u << 6,
    LineErrorTxFull = 1u << 7,
};
using LineErrors = unsigned;

// The bytes of one write that must never be shown: an access code, also
// masked wherever the device sends it back, and bytes computed from it (the
// SUM), masked in this write only.
struct SecretBytes {
    std::size_t codeOffset = 0;
    std::size_t codeCount = 0;
    std::vector<std::size_t> derived;
};

// What the link controller needs of a serial port. Production uses the
// QSerialPort adapter; tests put a scripted device or the device model behind it.
//
// Events are delivered only while the UI thread pumps messages, never from
// inside write() or a sleep, so the receive ring needs no lock.
class SerialPort {
  public:
    using BytesReceivedHandler = std::function<void(std::size_t count)>;
    using LineErrorHandler = std::function<void(LineErrors errors)>;

    virtual ~SerialPort() = default;

    // "COM" followed by a number; takes effect at the next open.
    virtual void setPortName(const QString& name) = 0;
    virtual QString portName() const = 0;
    // Speed, parity and flow control take effect at once on an open port.
    virtual void setBaudRate(std::int32_t bitsPerSecond) = 0;
    virtual std::int32_t baudRate() const = 0;
    virtual void setParity(Parity parity) = 0;
    virtual void setFlowControl(FlowControl flow) = 0;

    // Opens with 8 data bits and 1 stop bit. On failure returns false and puts
    // the system's reason into *reason when given.
    virtual bool open(QString* reason) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Which device the last successful open reached, as a text that differs
    // for another device put behind the same name; empty when unknown.
    virtual QString deviceIdentity() const { return QString(); }
    virtual void setRts(bool on) = 0;
    virtual void setDtr(bool on) = 0;

    // Writes every byte before returning; returns the number written.
    virtual std::int64_t write(const std::uint8_t* data, std::size_t count) = 0;
    // A write that carries an access code; only a recording port cares which
    // bytes those are.
    virtual std::int64_t writeSecret(const std::uint8_t* data, std::size_t count,
                                     const SecretBytes& secrets) {
        (void)secrets;
        return write(data, count);
    }
    // Reads up to count bytes that an event has announced.
    virtual std::size_t read(std::uint8_t* data, std::size_t count) = 0;

    void setBytesReceivedHandler(BytesReceivedHandler handler) {
        bytesReceived_ = std::move(handler);
    }
    void setLineErrorHandler(LineErrorHandler handler) { lineError_ = std::move(handler); }

  protected:
    void notifyBytesReceived(std::size_t count) {
        if (bytesReceived_)
            bytesReceived_(count);
    }
    void notifyLineError(LineErrors errors) {
        if (lineError_)
            lineError_(errors);
    }

  private:
    BytesReceivedHandler bytesReceived_;
    LineErrorHandler lineError_;
};

}  // namespace nv7
