#pragma once

#include <QSerialPort>
#include <memory>

#include "platform/SerialPort.h"

namespace nv7 {

// The production serial port: a QSerialPort whose readyRead reaches the
// controller while the UI thread pumps events. "COM<n>" names are resolved
// through the PortRegistry when the port opens.
class QtSerialPort final : public SerialPort {
  public:
    QtSerialPort();
    ~QtSerialPort() override;

    void setPortName(const QString& name) override;
    QString portName() const override { return name_; }
    void setBaudRate(std::int32_t bitsPerSecond) override;
    std::int32_t baudRate() const override { return baudRate_; }
    void setParity(Parity parity) override;
    void setFlowControl(FlowControl flow) override;
    bool open(QString* reason) override;
    void close() override;
    bool isOpen() const override;
    QString deviceIdentity() const override { return identity_; }
    void setRts(bool on) override;
    void setDtr(bool on) override;
    std::int64_t write(const std::uint8_t* data, std::size_t count) override;
    std::size_t read(std::uint8_t* data, std::size_t count) override;

    // The device path that the last open used.
    QString systemLocation() const { return port_->portName(); }

  private:
    void applySettings();

    std::unique_ptr<QSerialPort> port_;
    QString name_;
    std::int32_t baudRate_ = 9600;
    Parity parity_ = Parity::None;
    FlowControl flow_ = FlowControl::None;
    QString identity_;
};

// Maps a QSerialPort error to the line errors the controller logs; errors
// that are not line errors (NoError when errors are cleared, an unsupported
// operation such as RTS on a pseudo-terminal) give an empty set.
LineErrors lineErrorsFromQt(QSerialPort::SerialPortError error);

}  // namespace nv7
