/*
 * Drives a serial line through a QSerialPort and reports its events as received byte counts and
 * line error sets. Opening turns the stored port name into a device path through the port
 * registry, so a name may be set before its device exists. Speed, parity and flow control are kept
 * in members: the setters pass them on while the port is open, and each open applies them all
 * again. Incoming data is announced by readyRead and then fetched with read, while write pushes
 * bytes out itself without an event loop.
 */
#include "platform/QtSerialPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "platform/PortAccess.h"
#include "platform/PortNames.h"

namespace nv7 {

namespace {

QSerialPort::Parity toQt(Parity parity) {
    switch (parity) {
        case Parity::Odd:
            return QSerialPort::OddParity;
        case Parity::Even:
            return QSerialPort::EvenParity;
        case Parity::Mark:
            return QSerialPort::MarkParity;
        case Parity::Space:
            return QSerialPort::SpaceParity;
        case Parity::None:
            break;
    }
    // Reached for None and for a value outside the enumeration; without a default label the
    // compiler can warn about a new enumerator left unhandled.
    return QSerialPort::NoParity;
}

QSerialPort::FlowControl toQt(FlowControl flow) {
    switch (flow) {
        case FlowControl::Hardware:
            return QSerialPort::HardwareControl;
        case FlowControl::Software:
            return QSerialPort::SoftwareControl;
        case FlowControl::None:
            break;
    }
    return QSerialPort::NoFlowControl;
}

// Time allowed for the driver to take a write: the wire time at the
// current speed plus a margin, so a stuck line cannot hang the caller.
int writeTimeoutMs(std::size_t count, std::int32_t baudRate) {
    // A speed of zero or less counts as 9600, which keeps the division below defined.
    const std::int64_t bitsPerSecond = baudRate > 0 ? baudRate : 9600;
    // Ten bits per byte are a start bit, eight data bits and a stop bit. 1920 bytes at 19200 bit/s
    // give 1000 + 1000 = 2000 ms. The product is formed in 64 bits, as 32 would overflow beyond
    // 214748 bytes.
    return static_cast<int>(1000 + static_cast<std::int64_t>(count) * 10 * 1000 / bitsPerSecond);
}

}  // namespace

LineErrors lineErrorsFromQt(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::ReadError:
        case QSerialPort::WriteError:
        case QSerialPort::ResourceError:
            return LineErrorIO;
        default:
            return 0;
    }
}

QtSerialPort::QtSerialPort() : port_(std::make_unique<QSerialPort>()) {
    QObject::connect(port_.get(), &QSerialPort::readyRead, [this] {
        // Passes the whole unread amount, not just the new bytes: 3 left unread plus 5 arriving
        // are announced as 8.
        notifyBytesReceived(static_cast<std::size_t>(port_->bytesAvailable()));
    });
    QObject::connect(port_.get(), &QSerialPort::errorOccurred,
                     [this](QSerialPort::SerialPortError error) {
                         const LineErrors errors = lineErrorsFromQt(error);
                         if (errors != 0)
                             notifyLineError(errors);
                     });
}

QtSerialPort::~QtSerialPort() {
    if (port_->isOpen())
        port_->close();
}

void QtSerialPort::setPortName(const QString& name) {
    name_ = name;
}

void QtSerialPort::applySettings() {
    port_->setBaudRate(baudRate_);
    port_->setDataBits(QSerialPort::Data8);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setParity(toQt(parity_));
    port_->setFlowControl(toQt(flow_));
}

void QtSerialPort::setBaudRate(std::int32_t bitsPerSecond) {
    // Kept even while closed, since open applies it and write derives its time limit from it.
    baudRate_ = bitsPerSecond;
    if (port_->isOpen())
        port_->setBaudRate(bitsPerSecond);
}

void QtSerialPort::setParity(Parity parity) {
    parity_ = parity;
    if (port_->isOpen())
        port_->setParity(toQt(parity));
}

void QtSerialPort::setFlowControl(FlowControl flow) {
    flow_ = flow;
    if (port_->isOpen())
        port_->setFlowControl(toQt(flow));
}

bool QtSerialPort::open(QString* reason) {
    // A name set while the port is open takes effect only after close and another open.
    if (port_->isOpen())
        return true;
    // Needed only to choose the message: COM300 or COM07 gives no number and is reported as a bad
    // name, before the environment or a missing device is considered.
    const auto number = comNumberFromName(name_);
    const auto path = DevicePathOf(name_);
    if (!path) {
        if (reason) {
            const QString environment = PortRegistry::instance().environmentError();
            if (!number) {
                *reason = QCoreApplication::translate("QtSerialPort",
                                                      "%1 はポート名ではありません (COM1～COM%2)。")
                              .arg(name_, QString::number(kHighestPortNumber));
            } else if (!environment.isEmpty()) {
                *reason = environment;
            } else {
                *reason = QCoreApplication::translate(
                              "QtSerialPort",
                              "%1 に当たるシリアルデバイスがありません。"
                              "アダプタの接続か NV7UPDATE_PORTS を確かめてください。")
                              .arg(name_);
            }
        }
        return false;
    }
    port_->setPortName(*path);
    applySettings();
    if (!port_->open(QIODevice::ReadWrite)) {
        if (reason)
            *reason = ReasonPortDidNotOpen(*path, port_->errorString());
        return false;
    }
    // Settings a pseudo-terminal refuses (even parity, say) leave the port
    // open; only a failing open is an open failure.
    applySettings();
    // Drops any error that refused settings left behind, so the port does not start out with a
    // stale one.
    port_->clearError();
    // Needs the handle of the open port, so it comes last. Closing does not reset the identity.
    identity_ = OpenedDeviceIdentity(static_cast<qintptr>(port_->handle()), *path);
    return true;
}

void QtSerialPort::close() {
    if (port_->isOpen())
        port_->close();
}

bool QtSerialPort::isOpen() const {
    return port_->isOpen();
}

// A pseudo-terminal cannot set RTS or DTR; that is not an error of the link.
void QtSerialPort::setRts(bool on) {
    // On a closed port this does nothing, and the level is not remembered for the next open.
    if (port_->isOpen() && !port_->setRequestToSend(on))
        port_->clearError();
}

void QtSerialPort::setDtr(bool on) {
    if (port_->isOpen() && !port_->setDataTerminalReady(on))
        port_->clearError();
}

// Writes through to the driver without running the port's events: received
// bytes reach the controller only when it pumps messages, never from inside
// a write (waitForBytesWritten would hand them over here).
std::int64_t QtSerialPort::write(const std::uint8_t* data, std::size_t count) {
    if (!port_->isOpen())
        return 0;
    // This only fills QSerialPort's own buffer; the flush calls below hand the bytes to the
    // driver.
    const qint64 written =
        port_->write(reinterpret_cast<const char*>(data), static_cast<qint64>(count));
    if (written < 0)
        return 0;
    QElapsedTimer elapsed;
    elapsed.start();
    const int timeout = writeTimeoutMs(count, baudRate_);
    while (port_->bytesToWrite() > 0 && elapsed.elapsed() < timeout) {
        if (!port_->flush())
            QThread::msleep(1);  // the driver's buffer is full: let the line drain
    }
    // Counts the bytes QSerialPort accepted, not those that have left on the wire.
    return written;
}

std::size_t QtSerialPort::read(std::uint8_t* data, std::size_t count) {
    const qint64 got = port_->read(reinterpret_cast<char*>(data), static_cast<qint64>(count));
    // A read error and an empty buffer both give 0; errors are reported through errorOccurred
    // instead.
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

}  // namespace nv7
