#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/LogMemo.h"
#include "platform/SecretEchoes.h"
#include "platform/SerialPort.h"

namespace nv7 {

// A wire capture: every event of one serial link, one line each, written and
// flushed as it happens, so a crash or a pulled cable leaves a readable file.
//
//   # nv7 wire capture 1
//       0.000000 OPEN COM9 19200 8N1 none
//       0.012345 TX 02 00 4F 01 93 03 E8 0D
//       0.031000 RX 02 00 30 0A 93 4B 35 30 35 20 20 20 20 20 03 77 0D
//       0.031100 LOG Module : K505
//
// The first field is the time in seconds since the capture began, with
// microseconds; the second the kind of event. Bytes that carry an access
// code (and the SUM computed over it) are written as "**". A line error that
// the port reports again and again (a pulled cable) is written when it starts
// and, with how many times it came, when it ends:
//       2.100000 LINEERR IO
//      15.600000 LINEERR IO end 2731
//
// A capture never holds the run up: a reader that does not keep up leaves
// the lines waiting in memory, and one that falls kBacklogLimit behind, a
// file that refuses a write, or a capture that reaches its size limit ends
// the capture, told once on standard error and in the log (LostOutput).
class WireCapture {
  public:
    using MicrosSource = std::function<std::uint64_t()>;
    using LineSink = std::function<void(const QByteArray& line)>;

    // micros: the time of an event; empty: the steady clock since construction.
    explicit WireCapture(MicrosSource micros = {});
    ~WireCapture();
    WireCapture(const WireCapture&) = delete;
    WireCapture& operator=(const WireCapture&) = delete;

    // Writes into a file, created or emptied; a directory is refused. The
    // file is streamed, never replaced, so a device path is written in place.
    bool openFile(const QString& path, const QString& program, QString* error);
    // Writes every line to sink instead (tests).
    void openSink(LineSink sink, const QString& program);
    bool isOpen() const { return static_cast<bool>(sink_); }
    // Whether the capture has ended before its time, and why.
    bool stopped() const { return stopped_; }
    // A capture file that is the device of the port about to open would send
    // the capture down the R/W's line: it ends there, told as a lost output,
    // and true is returned. A window chooses its port after the capture has
    // begun, so this is asked at every open.
    bool stopIfDeviceOf(const QString& portName);

    static constexpr qint64 kBacklogLimit = 1 << 20;
    static constexpr qint64 kDefaultSizeLimit = qint64{1} << 30;
    // The size at which the capture ends with a note; 0: none.
    void setSizeLimit(qint64 bytes) { sizeLimit_ = bytes; }

    void portOpened(const QString& name, std::int32_t baudRate, Parity parity, FlowControl flow);
    void portOpenFailed(const QString& name, const QString& reason);
    void portClosed();
    void speedChanged(std::int32_t baudRate);
    void lineChanged(Parity parity, FlowControl flow);
    void signalChanged(const char* name, bool on);
    void sent(const std::uint8_t* bytes, std::size_t count, const SecretBytes* secrets = nullptr);
    void received(const std::uint8_t* bytes, std::size_t count);
    void lineError(LineErrors errors);
    void logged(const QString& text);

    // The kind names of a line format.
    static QByteArray lineSettingsText(Parity parity, FlowControl flow);

  private:
    struct HeldReceive {
        std::uint64_t micros;
        std::vector<std::uint8_t> bytes;
        std::vector<bool> masked;
    };
    void write(std::uint64_t micros, const QByteArray& kindAndText);
    void emitLine(const QByteArray& line);
    void writeToFile(const QByteArray& line);
    void drainBacklog();
    void stop(const QString& reason);
    bool active() const { return sink_ && !stopped_; }
    void endLineErrorRun(std::uint64_t micros);
    void releaseHeld(bool all);
    void maskEchoes();
    std::uint64_t now() const;

    MicrosSource micros_;
    int fd_ = -1;
    QString path_;  // the file of openFile
    QString name_;  // in messages: "キャプチャ run.cap"
    QByteArray backlog_;
    qint64 written_ = 0;
    qint64 sizeLimit_ = kDefaultSizeLimit;
    bool stopped_ = false;
    LineSink sink_;
    // The line error being repeated, and how many times it came so far.
    LineErrors errorRun_ = 0;
    std::uint64_t errorCount_ = 0;
    // Codes that went out, to be masked where the device sends them back.
    // Held only in memory and wiped when the capture ends.
    std::vector<std::vector<std::uint8_t>> codes_;
    // The frames that carried them, so that an echoed frame's SUM is masked
    // as in the sent one.
    SecretEchoes echoes_;
    // Received bytes whose end may be the start of a code coming back: held
    // until the code is whole or cannot be any more.
    std::vector<HeldReceive> held_;
};

// The port with every event recorded in a capture; the capture is borrowed.
class CapturePort final : public SerialPort {
  public:
    CapturePort(std::unique_ptr<SerialPort> inner, WireCapture& capture);

    void setPortName(const QString& name) override { inner_->setPortName(name); }
    QString portName() const override { return inner_->portName(); }
    void setBaudRate(std::int32_t bitsPerSecond) override;
    std::int32_t baudRate() const override { return inner_->baudRate(); }
    void setParity(Parity parity) override;
    void setFlowControl(FlowControl flow) override;
    bool open(QString* reason) override;
    void close() override;
    bool isOpen() const override { return inner_->isOpen(); }
    QString deviceIdentity() const override { return inner_->deviceIdentity(); }
    void setRts(bool on) override;
    void setDtr(bool on) override;
    std::int64_t write(const std::uint8_t* data, std::size_t count) override;
    std::int64_t writeSecret(const std::uint8_t* data, std::size_t count,
                             const SecretBytes& secrets) override;
    std::size_t read(std::uint8_t* data, std::size_t count) override;

    SerialPort& inner() { return *inner_; }

  private:
    std::unique_ptr<SerialPort> inner_;
    WireCapture& capture_;
    Parity parity_ = Parity::None;
    FlowControl flow_ = FlowControl::None;
};

// The log panel with every line also recorded in a capture, in its place
// among the bytes; both are borrowed.
class CaptureMemo final : public LogMemo {
  public:
    CaptureMemo(LogMemo& inner, WireCapture& capture) : inner_(inner), capture_(capture) {}
    int lineCount() const override { return inner_.lineCount(); }
    void clear() override { inner_.clear(); }
    void appendLine(const QString& line) override;

  private:
    LogMemo& inner_;
    WireCapture& capture_;
};

// One line of a capture as a script reads it.
struct CaptureEvent {
    enum class Kind { Open, OpenFailed, Close, Speed, Line, Signal, Tx, Rx, LineError, Log };
    int lineNumber = 0;  // from 1, counting every line of the file
    std::uint64_t micros = 0;
    Kind kind = Kind::Log;
    std::vector<std::uint8_t> bytes;  // Tx, Rx
    std::vector<bool> masked;         // Tx, Rx: written as "**"
    std::int32_t baudRate = 0;        // Open, Speed
    QString text;                     // the rest of the line after the kind
};

// Reads a capture; lines starting with '#' and empty lines are skipped. On a
// malformed line returns nothing and says which line in *error.
std::optional<std::vector<CaptureEvent>> parseCapture(const QByteArray& text, QString* error);
// The same, a line at a time from in, each event handed to take as it is
// read, so that a long capture is never held whole. False on a malformed
// line or a read error, with the reason in *error; the events before it
// have been taken.
bool readCapture(QFile& in, const std::function<void(const CaptureEvent&)>& take, QString* error);

// The hexadecimal of a byte run as a capture writes it: "02 00 **".
QByteArray captureBytesText(const std::uint8_t* bytes, std::size_t count,
                            const std::vector<bool>& masked);

}  // namespace nv7
