/*
 * Records the traffic of one serial link as text lines and reads such text back into events.
 * CapturePort and CaptureMemo wrap a port and a log, pass calls on and report them to a shared
 * WireCapture. There an event goes through write, which stamps it, and emitLine, which enforces
 * the size limit, to a sink; for a file the sink is a backlog drained without waiting. Receptions
 * take a detour through held_, because a code sent earlier may come back split over several reads
 * and has to be masked as a whole. Events that follow therefore release what is held before they
 * write their own line, which keeps the lines in order. Reading goes line by line through
 * parseCaptureLine, which undoes the escaping.
 */
#include "platform/WireCapture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/LostOutput.h"
#include "platform/PortNames.h"
#include "platform/RegularFile.h"

namespace nv7 {

namespace {

constexpr char kHeader[] = "# nv7 wire capture 1";
constexpr char kMask[] = "**";

const char* flowName(FlowControl flow) {
    switch (flow) {
        case FlowControl::Hardware:
            return "hardware";
        case FlowControl::Software:
            return "software";
        case FlowControl::None:
            break;
    }
    return "none";
}

char parityLetter(Parity parity) {
    switch (parity) {
        case Parity::Odd:
            return 'O';
        case Parity::Even:
            return 'E';
        case Parity::Mark:
            return 'M';
        case Parity::Space:
            return 'S';
        case Parity::None:
            break;
    }
    return 'N';
}

// One line per event: line ends and backslashes in a text are escaped.
QByteArray escaped(const QString& text) {
    // The backslashes are doubled first; done last, the replacement would also double those just
    // put in for line ends.
    QByteArray bytes = text.toUtf8();
    bytes.replace('\\', "\\\\");
    bytes.replace('\n', "\\n");
    bytes.replace('\r', "\\r");
    return bytes;
}

// Undoes escaped in a single pass, so an escaped backslash followed by a plain n stays those two
// characters and does not become a line end. An unknown escape yields its second character, and a
// lone backslash at the end is kept.
QString unescaped(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\\' && i + 1 < bytes.size()) {
            const char next = bytes[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += bytes[i];
        }
    }
    return QString::fromUtf8(out);
}

// Upper case with single blanks, the same spelling captureBytesText gives unmasked bytes; logged
// searches for codes in this form.
QByteArray hexSpaced(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()))
        .toHex(' ')
        .toUpper();
}

// Index of the first byte of the longest end of bytes that begins a code
// without completing it; bytes.size() when there is none.
std::size_t partialCodeStart(const std::vector<std::uint8_t>& bytes,
                             const std::vector<std::vector<std::uint8_t>>& codes) {
    // Starts are tried from the front, so the first hit is the longest end. With the code 31 32 33
    // and the bytes 02 31 32, start 0 fails on 02 and start 1 leaves a tail of two bytes that
    // match, giving 1. A tail as long as the code is no partial match; maskEchoes deals with whole
    // codes.
    for (std::size_t start = 0; start < bytes.size(); ++start) {
        const std::size_t tail = bytes.size() - start;
        for (const auto& code : codes) {
            if (tail < code.size() && std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                                 bytes.end(), code.begin()))
                return start;
        }
    }
    return bytes.size();
}

// The names stand in bit order from bit 0, so 0x05 gives "Frame,Overrun". Bits above 7 are
// ignored, and a value with none of the eight set gives "none".
QByteArray lineErrorNames(LineErrors errors) {
    static const char* const names[] = {"Frame", "Parity", "Overrun", "Break",
                                        "IO",    "Mode",   "RxOver",  "TxFull"};
    QByteArray text;
    for (int bit = 0; bit < 8; ++bit) {
        if (errors & (1u << bit))
            text += (text.isEmpty() ? "" : ",") + QByteArray(names[bit]);
    }
    return text.isEmpty() ? QByteArray("none") : text;
}

}  // namespace

QByteArray captureBytesText(const std::uint8_t* bytes, std::size_t count,
                            const std::vector<bool>& masked) {
    static const char digits[] = "0123456789ABCDEF";
    QByteArray text;
    text.reserve(static_cast<qsizetype>(count) * 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        // A mask shorter than the bytes is allowed: positions past its end are written in clear.
        if (i < masked.size() && masked[i]) {
            text += kMask;
        } else {
            text += digits[bytes[i] >> 4];
            text += digits[bytes[i] & 0x0F];
        }
    }
    return text;
}

WireCapture::WireCapture(MicrosSource micros) : micros_(std::move(micros)) {
    if (!micros_) {
        // The steady clock does not jump when the system time is set, so differences between
        // stamps stay usable as delays.
        const auto start = std::chrono::steady_clock::now();
        micros_ = [start] {
            return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                  std::chrono::steady_clock::now() - start)
                                                  .count());
        };
    }
}

WireCapture::~WireCapture() {
    // The closing lines need an open, unstopped sink, so they are written before the descriptor is
    // closed. All held receptions go out, since no further bytes can complete a code.
    if (active()) {
        endLineErrorRun(now());
        releaseHeld(true);
    }
    // A reader that is only slow gets a moment for the last lines.
    constexpr int kFinalWaitMs = 2000;
    constexpr int kStepMs = 100;
    // At most twenty rounds of up to 100 ms each. A capture without a descriptor, one that was
    // stopped and one with nothing waiting skip the loop.
    for (int waited = 0; fd_ >= 0 && !stopped_ && !backlog_.isEmpty() && waited < kFinalWaitMs;
         waited += kStepMs) {
        waitUntilWritable(fd_, kStepMs);
        drainBacklog();
    }
    if (fd_ >= 0 && !stopped_ && !backlog_.isEmpty())
        stop(QCoreApplication::translate("WireCapture", "読み手が最後の %1 を読みませんでした")
                 .arg(byteSizeText(backlog_.size())));
    if (fd_ >= 0)
        closeDescriptor(fd_);
    // Receptions may still be held here when the capture stopped early, because releaseHeld(true)
    // above is skipped then.
    for (HeldReceive& held : held_)
        std::fill(held.bytes.begin(), held.bytes.end(), 0);
    for (auto& code : codes_)
        std::fill(code.begin(), code.end(), 0);
}

std::uint64_t WireCapture::now() const {
    return micros_();
}

bool WireCapture::openFile(const QString& path, const QString& program, QString* error) {
    if (QFileInfo(path).isDir()) {
        if (error)
            *error = QCoreApplication::translate("WireCapture", "%1: is a directory").arg(path);
        return false;
    }
    // Opened as every file the tools write as they go: a FIFO without a
    // reader is refused rather than waited for, a device is never truncated.
    // Every line reaches the system as it is written, and no write waits.
    QString why;
    const int fd = openGrowingFile(path, why, WriterWaits::No);
    if (fd < 0) {
        if (error)
            *error = why;
        return false;
    }
    // Descriptor and path are set before openSink, which writes the header through writeToFile at
    // once. The path is kept for stopIfDeviceOf.
    fd_ = fd;
    path_ = path;
    name_ = QCoreApplication::translate("WireCapture", "キャプチャ %1").arg(path);
    openSink([this](const QByteArray& line) { writeToFile(line); }, program);
    return true;
}

void WireCapture::openSink(LineSink sink, const QString& program) {
    // The sink comes first: emitLine drops lines as long as sink_ is empty.
    sink_ = std::move(sink);
    if (name_.isEmpty())
        name_ = QCoreApplication::translate("WireCapture", "キャプチャ");
    emitLine(QByteArray(kHeader) + '\n');
    // The program text follows a '#', so the readers skip it; escaping keeps a text with line ends
    // from spilling into a line that would be parsed as an event.
    if (!program.isEmpty())
        emitLine("# " + escaped(program) + '\n');
}

void WireCapture::emitLine(const QByteArray& line) {
    if (!active())
        return;
    // Tested before the line is written, so no event line is cut in half: at a limit of 100 with
    // 90 written, a line of 20 bytes is replaced by the note. The note goes straight to the sink,
    // past the limit and uncounted; through emitLine it would meet the same test again.
    if (sizeLimit_ > 0 && written_ + line.size() > sizeLimit_) {
        const QString limit = byteSizeText(sizeLimit_);
        sink_("# the capture ends here: it reached its limit of " + limit.toUtf8() + '\n');
        stop(QCoreApplication::translate("WireCapture", "上限の %1 に達しました").arg(limit));
        return;
    }
    written_ += line.size();
    sink_(line);
}

void WireCapture::writeToFile(const QByteArray& line) {
    // Lines are appended behind what still waits, which keeps their order. The limit is applied to
    // what remains after the drain, so a long line that is taken at once does not count against
    // it.
    backlog_ += line;
    drainBacklog();
    if (!stopped_ && backlog_.size() > kBacklogLimit)
        stop(QCoreApplication::translate("WireCapture", "読み手が読まず、%1 遅れました")
                 .arg(byteSizeText(kBacklogLimit)));
}

void WireCapture::drainBacklog() {
    while (!backlog_.isEmpty() && !stopped_) {
        QString reason;
        const qint64 taken =
            writeWithoutWaiting(fd_, backlog_.constData(), backlog_.size(), reason);
        if (taken < 0) {
            stop(reason);
            return;
        }
        // Zero means that nothing is taken at the moment, as opposed to the negative result of a
        // failure. The rest stays and is tried again with the next line or in the destructor.
        if (taken == 0)
            return;
        // A write may take part of a line; only the bytes taken are removed, so the next attempt
        // goes on in the middle of it.
        backlog_.remove(0, taken);
    }
}

// Marked stopped before it is told: the note goes to the log, which writes
// into this capture too. The held receptions stay: this may run while they
// are being written; the destructor wipes them.
bool WireCapture::stopIfDeviceOf(const QString& portName) {
    if (!active() || fd_ < 0 || !IsDeviceOfPort(path_, portName))
        return false;
    stop(QCoreApplication::translate("WireCapture", "%1 のデバイスです。R/Wの回線に流れます")
             .arg(portName));
    // Nothing more may reach the line, not even the last lines of the end.
    closeDescriptor(fd_);
    // The destructor looks at fd_, so -1 keeps it from waiting on the descriptor or closing it a
    // second time.
    fd_ = -1;
    return true;
}

// Ends the capture for good: nothing sets stopped_ back, and lines still waiting in the backlog
// are dropped.
void WireCapture::stop(const QString& reason) {
    stopped_ = true;
    backlog_.clear();
    LostOutput::Report(name_, reason);
}

void WireCapture::write(std::uint64_t micros, const QByteArray& kindAndText) {
    if (!active())
        return;
    // The largest 64-bit count of microseconds has 14 digits of seconds, so the stamp needs at
    // most 22 characters and the terminator. 12345678 becomes "  12.345678 ", with the seconds
    // padded to four places.
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%4llu.%06llu ",
                  static_cast<unsigned long long>(micros / 1000000),
                  static_cast<unsigned long long>(micros % 1000000));
    emitLine(QByteArray(stamp) + kindAndText + '\n');
}

// Data bits and stop bits are fixed at 8 and 1; even parity with hardware flow control gives "8E1
// hardware".
QByteArray WireCapture::lineSettingsText(Parity parity, FlowControl flow) {
    return QByteArray("8") + parityLetter(parity) + "1 " + flowName(flow);
}

void WireCapture::portOpened(const QString& name, std::int32_t baudRate, Parity parity,
                             FlowControl flow) {
    if (!active())
        return;
    // What belongs to the time before the opening is written first: the count of a repeated error,
    // then the receptions still held.
    endLineErrorRun(now());
    releaseHeld(true);
    write(now(), "OPEN " + escaped(name) + ' ' + QByteArray::number(baudRate) + ' ' +
                     lineSettingsText(parity, flow));
}

void WireCapture::portOpenFailed(const QString& name, const QString& reason) {
    if (!active())
        return;
    endLineErrorRun(now());
    releaseHeld(true);
    write(now(), "OPENFAIL " + escaped(name) + ' ' + escaped(reason));
}

void WireCapture::portClosed() {
    if (!active())
        return;
    endLineErrorRun(now());
    releaseHeld(true);
    write(now(), "CLOSE");
}

void WireCapture::speedChanged(std::int32_t baudRate) {
    if (!active())
        return;
    // A run of repeated line errors is not ended here; the same error after a speed change goes on
    // counting.
    releaseHeld(true);
    write(now(), "SPEED " + QByteArray::number(baudRate));
}

void WireCapture::lineChanged(Parity parity, FlowControl flow) {
    if (!active())
        return;
    releaseHeld(true);
    write(now(), "LINE " + lineSettingsText(parity, flow));
}

void WireCapture::signalChanged(const char* name, bool on) {
    if (!active())
        return;
    releaseHeld(true);
    // The signal name is itself the kind of the line, as in "RTS on". The reader knows RTS and
    // DTR, so another name would make the line malformed for it.
    write(now(), QByteArray(name) + (on ? " on" : " off"));
}

void WireCapture::sent(const std::uint8_t* bytes, std::size_t count, const SecretBytes* secrets) {
    if (!active())
        return;
    releaseHeld(true);
    std::vector<bool> masked(count, false);
    if (secrets) {
        // A code range that reaches past the frame is cut at its end: offset 4 with 4 code bytes
        // in a frame of 7 masks 4, 5 and 6. An offset at or past the end masks nothing.
        const std::size_t end = std::min(count, secrets->codeOffset + secrets->codeCount);
        for (std::size_t i = secrets->codeOffset; i < end; ++i)
            masked[i] = true;
        for (const std::size_t i : secrets->derived) {
            if (i < count)
                masked[i] = true;
        }
        echoes_.sent(bytes, count, *secrets);
        // Empty codes stay out of codes_, and a code sent repeatedly is stored once, so later
        // searches do not grow with each frame.
        if (secrets->codeOffset < end) {
            std::vector<std::uint8_t> code(bytes + secrets->codeOffset, bytes + end);
            if (std::find(codes_.begin(), codes_.end(), code) == codes_.end())
                codes_.push_back(std::move(code));
        }
    }
    write(now(), "TX " + captureBytesText(bytes, count, masked));
}

void WireCapture::received(const std::uint8_t* bytes, std::size_t count) {
    // A read that returned nothing leaves no line and does not end a run of line errors.
    if (count == 0 || !active())
        return;
    // The time is taken now and kept with the bytes, so a reception released later still shows
    // when it was read. The mask starts with what echoes_ recognises; maskEchoes adds to it.
    held_.push_back(
        {now(), std::vector<std::uint8_t>(bytes, bytes + count), echoes_.received(bytes, count)});
    releaseHeld(false);
}

// The same error again, with nothing received since, adds to the count of
// the run; bytes received, another error or the port opened or closed end it.
void WireCapture::lineError(LineErrors errors) {
    if (!active())
        return;
    // A repetition is just counted: the same error three times gives one LINEERR line at once and,
    // when the run ends, one with "end 3".
    if (errorCount_ > 0 && errors == errorRun_ && held_.empty()) {
        ++errorCount_;
        return;
    }
    endLineErrorRun(now());
    releaseHeld(true);
    write(now(), "LINEERR " + lineErrorNames(errors));
    errorRun_ = errors;
    errorCount_ = 1;
}

void WireCapture::endLineErrorRun(std::uint64_t micros) {
    // An error that came once has its line already and gets no end line. The count goes back to
    // zero either way, so calling this without a run is harmless.
    if (errorCount_ > 1)
        write(micros, "LINEERR " + lineErrorNames(errorRun_) + " end " +
                          QByteArray::number(static_cast<qulonglong>(errorCount_)));
    errorCount_ = 0;
}

// A log line that dumps a code that came back is masked as the bytes are.
void WireCapture::logged(const QString& text) {
    if (!active())
        return;
    // Bytes read before the log line was made are written ahead of it.
    releaseHeld(true);
    QByteArray line = escaped(text);
    // Each code is masked in two spellings, as spaced hexadecimal and as its raw characters. The
    // code 31 32 turns "31 32" into "** **" and "12" into "**", so the length of the line is kept.
    for (const auto& code : codes_) {
        QByteArray masks;
        for (std::size_t i = 0; i < code.size(); ++i)
            masks += i == 0 ? "**" : " **";
        line.replace(hexSpaced(code), masks);
        line.replace(QByteArray(reinterpret_cast<const char*>(code.data()),
                                static_cast<qsizetype>(code.size())),
                     QByteArray(static_cast<qsizetype>(code.size()), '*'));
    }
    write(now(), "LOG " + line);
}

void WireCapture::maskEchoes() {
    // The receptions are joined because a code may be split between them. With the code 31 32 33,
    // the receptions 02 31 and 32 33 03 match from position 1 to 3 and come out as "02 **" and "**
    // ** 03".
    std::vector<std::uint8_t> stream;
    for (const HeldReceive& held : held_)
        stream.insert(stream.end(), held.bytes.begin(), held.bytes.end());
    std::vector<bool> masked(stream.size(), false);
    for (const auto& code : codes_) {
        if (code.empty() || code.size() > stream.size())
            continue;
        // The search goes on one byte after each hit, not after the whole code, so overlapping
        // occurrences are masked too.
        for (auto at = std::search(stream.begin(), stream.end(), code.begin(), code.end());
             at != stream.end(); at = std::search(at + 1, stream.end(), code.begin(), code.end())) {
            const auto from = static_cast<std::size_t>(at - stream.begin());
            std::fill(masked.begin() + static_cast<std::ptrdiff_t>(from),
                      masked.begin() + static_cast<std::ptrdiff_t>(from + code.size()), true);
        }
    }
    std::size_t index = 0;
    for (HeldReceive& held : held_) {
        // index runs on through all receptions while i starts anew in each. A mask set earlier is
        // never cleared here, so repeated passes over held receptions add up.
        for (std::size_t i = 0; i < held.bytes.size(); ++i, ++index)
            held.masked[i] = held.masked[i] || masked[index];
    }
}

// Writes the held receptions that no code coming back can reach any more;
// all of them when another event follows or the capture ends.
void WireCapture::releaseHeld(bool all) {
    if (held_.empty())
        return;
    // Bytes came in: the line works again.
    endLineErrorRun(held_.front().micros);
    maskEchoes();
    // Index of the first reception that stays held; as it stands, all are written. That holds when
    // all is set and also when no code has been sent yet.
    std::size_t keepFrom = held_.size();
    if (!all && !codes_.empty()) {
        std::vector<std::uint8_t> stream;
        for (const HeldReceive& held : held_)
            stream.insert(stream.end(), held.bytes.begin(), held.bytes.end());
        const std::size_t partial = partialCodeStart(stream, codes_);
        std::size_t index = 0;
        // index is the end of the reception in the joined stream; the first one that ends beyond
        // partial stays, with all after it. For receptions of 2 and 3 bytes and a partial code at
        // 3, the first ends at 2 and is written, the second ends at 5 and stays whole. Without a
        // partial code, partial equals the stream size and nothing stays.
        for (keepFrom = 0; keepFrom < held_.size(); ++keepFrom) {
            index += held_[keepFrom].bytes.size();
            if (index > partial)
                break;
        }
    }
    for (std::size_t i = 0; i < keepFrom; ++i) {
        const HeldReceive& held = held_[i];
        write(held.micros,
              "RX " + captureBytesText(held.bytes.data(), held.bytes.size(), held.masked));
    }
    // Overwritten before the erase, since the buffers are released or moved there.
    for (std::size_t i = 0; i < keepFrom; ++i)
        std::fill(held_[i].bytes.begin(), held_[i].bytes.end(), 0);
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(keepFrom));
}

// ---- the recording port -------------------------------------------------------

CapturePort::CapturePort(std::unique_ptr<SerialPort> inner, WireCapture& capture)
    : inner_(std::move(inner)), capture_(capture) {
    // Arrival is merely passed on; the bytes are recorded when read fetches them. A line error is
    // recorded before the owner hears of it, so whatever the owner does in response follows it in
    // the capture.
    inner_->setBytesReceivedHandler([this](std::size_t count) { notifyBytesReceived(count); });
    inner_->setLineErrorHandler([this](LineErrors errors) {
        capture_.lineError(errors);
        notifyLineError(errors);
    });
}

void CapturePort::setBaudRate(std::int32_t bitsPerSecond) {
    // Compared before the call, because the inner port may report the new speed afterwards. The
    // setting is passed on even when it is unchanged; the capture gets a line for a change.
    const bool change = bitsPerSecond != inner_->baudRate();
    inner_->setBaudRate(bitsPerSecond);
    if (change)
        capture_.speedChanged(bitsPerSecond);
}

void CapturePort::setParity(Parity parity) {
    inner_->setParity(parity);
    // The last parity and flow control are remembered here, because a LINE or OPEN line names both
    // while each setter brings one.
    if (parity != parity_) {
        parity_ = parity;
        capture_.lineChanged(parity_, flow_);
    }
}

void CapturePort::setFlowControl(FlowControl flow) {
    inner_->setFlowControl(flow);
    if (flow != flow_) {
        flow_ = flow;
        capture_.lineChanged(parity_, flow_);
    }
}

bool CapturePort::open(QString* reason) {
    const bool wasOpen = inner_->isOpen();
    // Asked before the port is opened, so that a capture written to the same device has ended by
    // then.
    if (!wasOpen)
        capture_.stopIfDeviceOf(inner_->portName());
    // A local reason is used because the caller may pass null while the capture still needs the
    // text.
    QString why;
    const bool opened = inner_->open(&why);
    if (reason)
        *reason = why;
    // Opening a port that is already open leaves no line when it succeeds; a failure is recorded
    // in either case.
    if (opened && !wasOpen)
        capture_.portOpened(inner_->portName(), inner_->baudRate(), parity_, flow_);
    else if (!opened)
        capture_.portOpenFailed(inner_->portName(), why);
    return opened;
}

void CapturePort::close() {
    // Asked before closing, so a second close leaves no line.
    const bool wasOpen = inner_->isOpen();
    inner_->close();
    if (wasOpen)
        capture_.portClosed();
}

void CapturePort::setRts(bool on) {
    // Unlike speed and parity, a signal is recorded at each call, whether or not its level
    // changes.
    inner_->setRts(on);
    capture_.signalChanged("RTS", on);
}

void CapturePort::setDtr(bool on) {
    inner_->setDtr(on);
    capture_.signalChanged("DTR", on);
}

// Stamped before the hand-over: a replay measures its delays from the request.
std::int64_t CapturePort::write(const std::uint8_t* data, std::size_t count) {
    // The TX line holds the bytes requested; the result of the inner write, a short or failed one
    // included, does not appear in the capture.
    capture_.sent(data, count);
    return inner_->write(data, count);
}

std::int64_t CapturePort::writeSecret(const std::uint8_t* data, std::size_t count,
                                      const SecretBytes& secrets) {
    // The mask affects the recorded text; the inner port gets the bytes unchanged.
    capture_.sent(data, count, &secrets);
    return inner_->writeSecret(data, count, secrets);
}

std::size_t CapturePort::read(std::uint8_t* data, std::size_t count) {
    const std::size_t got = inner_->read(data, count);
    // Recorded are the got bytes handed to the caller, not the count asked for.
    capture_.received(data, got);
    return got;
}

void CaptureMemo::appendLine(const QString& line) {
    // Masking applies to the copy in the capture; inner_ gets the line as it came.
    capture_.logged(line);
    inner_.appendLine(line);
}

// ---- reading ----------------------------------------------------------------------

namespace {

struct KindName {
    const char* name;
    CaptureEvent::Kind kind;
};

// RTS and DTR share one kind, so the reader of an event tells them apart by its text.
const KindName kKinds[] = {
    {"OPEN", CaptureEvent::Kind::Open},   {"OPENFAIL", CaptureEvent::Kind::OpenFailed},
    {"CLOSE", CaptureEvent::Kind::Close}, {"SPEED", CaptureEvent::Kind::Speed},
    {"LINE", CaptureEvent::Kind::Line},   {"RTS", CaptureEvent::Kind::Signal},
    {"DTR", CaptureEvent::Kind::Signal},  {"TX", CaptureEvent::Kind::Tx},
    {"RX", CaptureEvent::Kind::Rx},       {"LINEERR", CaptureEvent::Kind::LineError},
    {"LOG", CaptureEvent::Kind::Log},
};

std::optional<std::uint64_t> parseTime(const QByteArray& field) {
    const qsizetype dot = field.indexOf('.');
    // A missing dot gives -1 and missing seconds give 0; both are refused. Exactly six decimals
    // are required because they are added as microseconds without scaling: "1.012345" gives
    // 1012345, while "1.5" is refused.
    if (dot <= 0 || field.size() - dot - 1 != 6)
        return std::nullopt;
    bool secondsOk = false, microsOk = false;
    const qulonglong seconds = field.left(dot).toULongLong(&secondsOk);
    const qulonglong micros = field.mid(dot + 1).toULongLong(&microsOk);
    // A number may be parsed with a leading plus, so "0.+12345" would otherwise pass as six
    // decimals.
    if (!secondsOk || !microsOk || field.mid(dot + 1).startsWith('+'))
        return std::nullopt;
    return seconds * 1000000 + micros;
}

bool parseBytes(const QByteArray& text, CaptureEvent& event) {
    for (const QByteArray& token : text.split(' ')) {
        if (token.isEmpty())
            continue;
        if (token == kMask) {
            // The value of a masked byte is unknown; a zero holds its place so that bytes and
            // masked stay the same length.
            event.bytes.push_back(0);
            event.masked.push_back(true);
            continue;
        }
        bool ok = false;
        const uint value = token.toUInt(&ok, 16);
        // Two digits are required, so "2" and "002" are malformed; repeated blanks were skipped
        // above.
        if (!ok || token.size() != 2 || value > 0xFF)
            return false;
        event.bytes.push_back(static_cast<std::uint8_t>(value));
        event.masked.push_back(false);
    }
    return true;
}

// One line of a capture, numbered from 1. Nothing for a comment or an empty
// line; on a malformed one says which line in *error and sets *failed.
std::optional<CaptureEvent> parseCaptureLine(QByteArray line, int number, bool* failed,
                                             QString* error) {
    *failed = false;
    // The line feed goes first, then a carriage return before it, so lines ending in CR LF are
    // read as well.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    // Only the front is trimmed: a log line keeps its trailing blanks.
    qsizetype start = 0;
    while (start < line.size() && line[start] == ' ')
        ++start;
    const QByteArray trimmed = line.mid(start);
    if (trimmed.trimmed().isEmpty() || trimmed.startsWith('#'))
        return std::nullopt;
    // An empty result also stands for a skipped line, so callers have to look at *failed to tell
    // the two apart.
    auto fail = [&](const char* what) {
        *failed = true;
        if (error)
            *error = QStringLiteral("line %1: %2").arg(number).arg(QLatin1String(what));
        return std::nullopt;
    };
    const qsizetype timeEnd = trimmed.indexOf(' ');
    if (timeEnd < 0)
        return fail("no event after the time");
    CaptureEvent event;
    event.lineNumber = number;
    const auto micros = parseTime(trimmed.left(timeEnd));
    if (!micros)
        return fail("the time is not seconds with six decimals");
    event.micros = *micros;
    const QByteArray rest = trimmed.mid(timeEnd + 1);
    const qsizetype kindEnd = rest.indexOf(' ');
    const QByteArray kind = kindEnd < 0 ? rest : rest.left(kindEnd);
    // Just the one blank after the kind is dropped; further blanks belong to the text. An event
    // without an argument, such as CLOSE, gets an empty one.
    const QByteArray argument = kindEnd < 0 ? QByteArray() : rest.mid(kindEnd + 1);
    const auto known = std::find_if(std::begin(kKinds), std::end(kKinds),
                                    [&](const KindName& k) { return kind == k.name; });
    if (known == std::end(kKinds))
        return fail("unknown event");
    event.kind = known->kind;
    // For a signal the name is kept in the text, giving "RTS on"; for the other kinds the text
    // starts after the kind.
    event.text = unescaped(kind == "RTS" || kind == "DTR" ? rest : argument);
    bool ok = true;
    switch (event.kind) {
        case CaptureEvent::Kind::Tx:
        case CaptureEvent::Kind::Rx:
            ok = parseBytes(argument, event);
            break;
        case CaptureEvent::Kind::Open:
            // The speed is the second field: "COM9 19200 8N1 none" gives 19200. If it is missing,
            // value(1) is empty, the conversion fails and the line counts as malformed.
            event.baudRate = argument.split(' ').value(1).toInt(&ok);
            break;
        case CaptureEvent::Kind::Speed:
            event.baudRate = argument.toInt(&ok);
            break;
        default:
            break;
    }
    if (!ok)
        return fail("malformed bytes or speed");
    return event;
}

}  // namespace

// All or nothing: a malformed line discards the events before it. The empty piece that split
// leaves after a final line end is skipped like any empty line.
std::optional<std::vector<CaptureEvent>> parseCapture(const QByteArray& text, QString* error) {
    std::vector<CaptureEvent> events;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        bool failed = false;
        auto event = parseCaptureLine(lines[i], static_cast<int>(i) + 1, &failed, error);
        if (failed)
            return std::nullopt;
        if (event)
            events.push_back(std::move(*event));
    }
    return events;
}

bool readCapture(QFile& in, const std::function<void(const CaptureEvent&)>& take, QString* error) {
    for (int number = 1; !in.atEnd(); ++number) {
        // Every line read holds at least its line end: nothing is the end or
        // a read error.
        const QByteArray line = in.readLine();
        if (line.isEmpty())
            break;
        bool failed = false;
        // The number counts skipped lines too, so a message names the line as an editor would.
        const auto event = parseCaptureLine(line, number, &failed, error);
        if (failed)
            return false;
        if (event)
            take(*event);
    }
    // A read error ends the loop just as the end of the file does, so the two are told apart here.
    if (in.error() != QFileDevice::NoError) {
        if (error)
            *error = in.errorString();
        return false;
    }
    return true;
}

}  // namespace nv7
