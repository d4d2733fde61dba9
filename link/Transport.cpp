// Construction, the log, the receive ring and the port of the controller.
#include <QCoreApplication>
#include <algorithm>
#include <exception>

#include "link/FlashWrRx1.h"
#include "link/RwFrame.h"
#include "platform/Clock.h"
#include "platform/PortNames.h"

namespace nv7 {

namespace {

constexpr int kMemoLineLimit = 1000;

FlowControl flowControlFor(std::int32_t flowCont) {
    switch (flowCont) {
        case 1:
            return FlowControl::Hardware;
        case 2:
            return FlowControl::Software;
        default:
            return FlowControl::None;
    }
}

Parity parityFor(std::int32_t parityBits) {
    switch (parityBits & 0xFF) {
        case 1:
            return Parity::Odd;
        case 2:
            return Parity::Even;
        case 3:
            return Parity::Mark;
        case 4:
            return Parity::Space;
        default:
            return Parity::None;
    }
}

std::uint32_t tickStart = 0;

}  // namespace

bool TickElapsed(std::uint32_t now, std::uint32_t start, std::uint32_t ms) {
    return static_cast<std::uint32_t>(now - start) >= ms;
}

bool TickTimeout(int mode, std::uint32_t ms) {
    switch (mode) {
        case 0:
            tickStart = processClock().tickCount();
            return true;
        case 1:
            return TickElapsed(processClock().tickCount(), tickStart, ms);
        default:
            return false;
    }
}

TFlashWrRXCont::TFlashWrRXCont(OperatorDisplay* owner, LogMemo* memo,
                               const TFlashWrConfig& settings, LinkServices services)
    : owner_(owner),
      memo_(memo),
      port_(std::move(services.port)),
      pump_(services.pump),
      messageBox_(services.messageBox),
      accessSettings_(std::move(services.accessSettings)) {
    LinkMessage.clear();
    SyncSettings(FlashWrConfig, settings, SettingsPart::Whole);
    SetCpuRomSize(FlashWrConfig.fCPUType, FlashWrConfig.fROMSize);
    LinkReady = false;
    ReWriteMode = false;
    fDispDebugInfo = false;
    fDispTxInfo = true;
    fDispRecInfo = true;
    InitRomImage();
    if (FlashWrConfig.Port == 0)
        FlashWrConfig.Port = 1;
    port_->setBytesReceivedHandler([this](std::size_t count) { CommX1RxChar(count); });
    port_->setLineErrorHandler([this](LineErrors errors) { CommX1Error(errors); });
    port_->setPortName(PortNameOf(FlashWrConfig.Port));
    ApplyPortSettings();
}

TFlashWrRXCont::~TFlashWrRXCont() {
    ClosePort();
    port_->setBytesReceivedHandler(nullptr);
    port_->setLineErrorHandler(nullptr);
}

void TFlashWrRXCont::ApplyPortSettings() {
    port_->setBaudRate(FlashWrConfig.BaudRate);
    port_->setParity(parityFor(FlashWrConfig.ParityBits));
    port_->setFlowControl(flowControlFor(FlashWrConfig.FlowCont));
}

void TFlashWrRXCont::SetCpuRomSize(std::int32_t cpuType, std::int32_t romSizeCode) {
    FlashWrConfig.fCPUType = cpuType;
    FlashWrConfig.fROMSize = romSizeCode;
    RomWindow window{DeviceCode, RomStart, RomEnd, CrcEnd};
    nv7::SetCpuRomSize(window, cpuType, romSizeCode);
    DeviceCode = window.DeviceCode;
    RomStart = window.RomStart;
    RomEnd = window.RomEnd;
    CrcEnd = window.CrcEnd;
}

AccessSettings TFlashWrRXCont::ReadAccessSettings() const {
    return accessSettings_ ? accessSettings_() : loadAccessSettings();
}

void TFlashWrRXCont::AddLog(const QString& text, bool force) {
    if (!(fDispDebugInfo || force) || memo_ == nullptr)
        return;
    if (memo_->lineCount() >= kMemoLineLimit)
        memo_->clear();
    memo_->appendLine(text);
}

QString TFlashWrRXCont::ByteDump(const QString& prefix, const std::uint8_t* bytes,
                                 std::size_t count) {
    QString text = prefix;
    text.reserve(prefix.size() + static_cast<int>(count) * 3);
    static const char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < count; ++i) {
        text += QLatin1Char(digits[bytes[i] >> 4]);
        text += QLatin1Char(digits[bytes[i] & 0x0F]);
        text += QLatin1Char(' ');
    }
    return text;
}

QString TFlashWrRXCont::ByteDump(const QString& prefix, const std::uint8_t* bytes,
                                 std::size_t count, const std::vector<bool>& masked) {
    QString text = prefix;
    text.reserve(prefix.size() + static_cast<int>(count) * 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (i < masked.size() && masked[i])
            text += QStringLiteral("** ");
        else
            text += ByteDump(QString(), bytes + i, 1);
    }
    return text;
}

void TFlashWrRXCont::CommX1RxChar(std::size_t count) {
    if (count == 0)
        return;
    std::vector<std::uint8_t> bytes(count);
    bytes.resize(port_->read(bytes.data(), count));
    if (bytes.empty())
        return;
    const std::size_t dropped = ring_.store(bytes.data(), bytes.size());
    if (dropped > 0 && !overflowLogged_) {
        // Callers clear the ring before every command, so this means a peer
        // that talks without being asked; keep what is unread, log it once.
        overflowLogged_ = true;
        AddLog(QStringLiteral("<RxOver: %1 bytes dropped, receive buffer full>").arg(dropped),
               true);
    }
    // Fed every byte, shown or not: an echo's place in the stream counts.
    const std::vector<bool> masked = secretEchoes_.received(bytes.data(), bytes.size());
    if (fDispRecInfo)
        AddLog(ByteDump(QStringLiteral("RX: "), bytes.data(), bytes.size(), masked));
    if (pump_)
        pump_->wake();
}

void TFlashWrRXCont::RxClear() {
    ring_.clear();
    overflowLogged_ = false;
}

std::int64_t TFlashWrRXCont::SendBytes(const std::uint8_t* bytes, std::size_t count,
                                       bool clearFirst, bool quiet) {
    if (clearFirst)
        RxClear();
    if (!port_->isOpen())
        return 0;
    const std::int64_t written = port_->write(bytes, count);
    if (fDispTxInfo && !quiet)
        AddLog(ByteDump(QStringLiteral("TX: "), bytes, count));
    return written;
}

std::int64_t TFlashWrRXCont::SendSecretBytes(const std::uint8_t* bytes, std::size_t count,
                                             const SecretBytes& secrets) {
    RxClear();
    if (!port_->isOpen())
        return 0;
    secretEchoes_.sent(bytes, count, secrets);
    return port_->writeSecret(bytes, count, secrets);
}

bool TFlashWrRXCont::OpenPort(std::uint8_t portNumber) {
    if (port_->isOpen())
        ClosePort();
    ring_.resetPositions();
    overflowLogged_ = false;
    const QString name = PortNameOf(portNumber);
    port_->setPortName(name);
    if (!port_->isOpen()) {
        QString reason;
        if (!port_->open(&reason)) {
            ShowOpenFailure(name, reason);
            return false;
        }
        port_->setRts(true);
        port_->setDtr(true);
    }
    if (operationDepth_ > 0 && !portsOpenedInOperation_.contains(name))
        portsOpenedInOperation_ << name;
    return port_->isOpen();
}

void TFlashWrRXCont::ShowOpenFailure(const QString& name, const QString& reason) {
    if (!messageBox_)
        return;
    if (operationDepth_ > 0) {
        if (openFailuresShown_.contains(name))
            return;
        openFailuresShown_ << name;
    }
    QString text =
        QCoreApplication::translate("TFlashWrRXCont", "%1がオープン出来ません!!\n\n").arg(name) +
        QCoreApplication::translate("TFlashWrRXCont",
                                    "  ポートを及びパラメータ設定を再確認してください。");
    if (portsOpenedInOperation_.contains(name))
        text += QStringLiteral("\n\n") +
                QCoreApplication::translate(
                    "TFlashWrRXCont",
                    "%1の回線が途中で切れました。ケーブルの接続とR/Wの電源を確認してください。")
                    .arg(name);
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    messageBox_->showMessage(text);
}

void TFlashWrRXCont::BeginOperation() {
    if (operationDepth_++ > 0)
        return;
    openFailuresShown_.clear();
    portsOpenedInOperation_.clear();
    // A port left open by the operation before is this one's line as well.
    if (port_->isOpen())
        portsOpenedInOperation_ << port_->portName();
}

void TFlashWrRXCont::EndOperation() {
    if (operationDepth_ > 0)
        --operationDepth_;
}

QString TFlashWrRXCont::CurrentPortName() const {
    return port_->portName();
}

std::optional<std::uint8_t> TFlashWrRXCont::CurrentPortNumber() const {
    return OpenablePortNumber(port_->portName());
}

void TFlashWrRXCont::ClosePort() {
    secretEchoes_.clear();
    try {
        if (port_->isOpen())
            port_->close();
    } catch (const std::exception&) {
        // a failing close changes nothing for the caller
    }
}

void TFlashWrRXCont::CommX1Error(LineErrors errors) {
    if (errors != 0)
        lineErrorMet_ = true;
    if (!fDispDebugInfo)
        return;
    static const char* const names[] = {"Frame", "Parity", "Overrun", "Break",
                                        "IO",    "Mode",   "RxOver",  "TxFull"};
    QStringList present;
    for (int bit = 0; bit < 8; ++bit) {
        if (errors & (1u << bit))
            present << QLatin1String(names[bit]);
    }
    AddLog(present.isEmpty() ? QStringLiteral("<Ok>")
                             : QStringLiteral("<ComError:%1>").arg(present.join(QLatin1Char(','))));
}

// A device that has gone (a pulled cable, a killed simulator) keeps its
// descriptor ready: an event loop would run the port's error at once, again
// and again, for the whole pause. The pause then sleeps, and only the pumps
// between pauses meet the error. The sleep is one short pass, so that a
// reply after a single framing error is not answered late.
void TFlashWrRXCont::PollPause(std::uint32_t ms) {
    constexpr std::uint32_t kErrorPauseMs = 10;
    const bool lineError = lineErrorMet_;
    lineErrorMet_ = false;
    if (!pump_)
        Sleep(ms);
    else if (lineError)
        Sleep(std::min(ms, kErrorPauseMs));
    else
        pump_->waitForMessages(ms);
}

void TFlashWrRXCont::Sleep(std::uint32_t ms) {
    processClock().sleep(ms);
}

bool TFlashWrRXCont::WaitReply(std::uint32_t limitMs, std::int32_t count) {
    TickTimeout(0, limitMs);
    return PollRxCount(limitMs, count, false);
}

bool TFlashWrRXCont::WaitRwFrame(std::uint32_t limitMs, const RwReplyShape& shape) {
    TickTimeout(0, limitMs);
    if (PollUntil(limitMs, false, [&] { return BringRwFrameToFront(shape); }))
        return true;
    LogMismatchedReply(shape, false);
    return false;
}

std::vector<std::uint8_t> TFlashWrRXCont::UnreadBytes() const {
    const std::int32_t unread = RxCount();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(unread));
    for (std::int32_t i = 0; i < unread; ++i)
        bytes[static_cast<std::size_t>(i)] = ring_.peek(i);
    return bytes;
}

namespace {

QString hexByte(std::uint8_t byte) {
    return QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString mismatchReason(const RwReplyMismatch& mismatch, const RwReplyShape& shape,
                       const std::uint8_t* frame) {
    switch (mismatch.kind) {
        case RwReplyMismatch::Kind::SumDiffers:
            return QStringLiteral(
                       "LEN どおりに揃っていますが SUM が違います（受信 %1、STX～ETX の和 %2）")
                .arg(hexByte(mismatch.sumReceived), hexByte(mismatch.sumOverStxToEtx));
        case RwReplyMismatch::Kind::TooShort:
            return QStringLiteral("%1 バイトしかありません（%2 バイト以上を待っています）")
                .arg(mismatch.span.length)
                .arg(shape.minLength);
        case RwReplyMismatch::Kind::OtherEcho:
            return QStringLiteral("サブコマンド %1 への応答ではありません（エコー %2）")
                .arg(hexByte(static_cast<std::uint8_t>(shape.echo)),
                     mismatch.span.length > 7 ? hexByte(frame[4]) : QStringLiteral("なし"));
        case RwReplyMismatch::Kind::Refused:
            return QStringLiteral("受け付けられていません（応答コード %1）").arg(hexByte(frame[2]));
    }
    return QString();
}

// A frame's bytes for the log; those that hide() names show as "**".
template <typename Hide>
QString frameDump(const std::uint8_t* frame, std::size_t length, Hide hide) {
    QString dump;
    for (std::size_t i = 0; i < length; ++i)
        dump += (hide(i) ? QStringLiteral("**") : hexByte(frame[i])) + QLatin1Char(' ');
    return dump;
}

}  // namespace

// When the wait ended without a reply the command takes, but a frame is
// there, say so once, forced, with its bytes: at a first R/W whose framing
// differs from ours this line is what an engineer needs. A frame whole by
// its LEN is named first; else one that starts as a reply does but has no
// ETX and CR where its LEN puts them.
//
// Where the request carried a code, the line can meet that request's echo:
// a frame whole by its LEN shows nothing past its sub-command but ETX and CR,
// and its sums only when it has no room for a code and is no echo of ours
// (a program-mode reply carries its sub-command alone); a misframed one,
// whose LEN may itself be damaged, shows nothing past its sub-command.
void TFlashWrRXCont::LogMismatchedReply(const RwReplyShape& shape, bool secretData) {
    const std::vector<std::uint8_t> bytes = UnreadBytes();
    QString reason;
    QString dump;
    if (const std::optional<RwReplyMismatch> mismatch =
            FindMismatchedRwFrame(bytes.data(), bytes.size(), shape)) {
        const std::uint8_t* frame = bytes.data() + mismatch->span.offset;
        const std::size_t length = mismatch->span.length;
        // An echo of a frame sent with a code, whichever command waits, or
        // any frame with room for the code where the request carried one.
        const bool mayCarryCode = secretEchoes_.startsLikeSecretFrame(frame, length) ||
                                  (secretData && (frame[3] > 1 || frame[2] == rwcode::Set));
        dump = frameDump(frame, length, [&](std::size_t i) {
            return mayCarryCode && i >= 5 && i != length - 3 && i != length - 1;
        });
        reason = mismatchReason(*mismatch, shape, frame);
        if (mayCarryCode && mismatch->kind == RwReplyMismatch::Kind::SumDiffers)
            reason = QStringLiteral("LEN どおりに揃っていますが SUM が違います");
    } else if (const std::optional<RwFrameSpan> misframed =
                   FindMisframedRwFrame(bytes.data(), bytes.size())) {
        const std::uint8_t* frame = bytes.data() + misframed->offset;
        const std::size_t length = misframed->length;
        const bool secret = secretData || secretEchoes_.startsLikeSecretFrame(frame, length);
        dump = frameDump(frame, length, [&](std::size_t i) { return secret && i >= 5; });
        reason = secret
                     ? QStringLiteral("LEN（%1）の示す位置に ETX と CR がありません").arg(frame[3])
                     : QStringLiteral(
                           "LEN（%1）の示す位置に ETX と CR がありません（ETX の位置に %2、CR "
                           "の位置に %3）")
                           .arg(frame[3])
                           .arg(hexByte(frame[length - 3]), hexByte(frame[length - 1]));
    } else {
        return;
    }
    AddLog(QStringLiteral("応答フレーム不一致: %1。応答なしとして扱います: %2").arg(reason, dump),
           true);
}

// A reply is taken by its frame, never by its place in the ring: bytes that
// come late from an earlier exchange, or noise, sit in front of it and are
// dropped here; the whole frame, CR included, is in before the command reads.
bool TFlashWrRXCont::BringRwFrameToFront(const RwReplyShape& shape) {
    if (RxCount() < static_cast<std::int32_t>(shape.minLength))
        return false;
    const std::vector<std::uint8_t> bytes = UnreadBytes();
    const std::optional<RwFrameSpan> frame = FindRwFrame(bytes.data(), bytes.size(), shape);
    if (!frame)
        return false;
    DropBytes(frame->offset);
    return true;
}

bool TFlashWrRXCont::PollRxCount(std::uint32_t limitMs, std::int32_t count, bool slowPass) {
    return PollUntil(limitMs, slowPass, [&] { return RxCount() >= count; });
}

// One pass: pump, pause 10 ms, test for the reply; otherwise (a slow pass
// pauses another 10 ms) pump and test the timer the caller started. The reply
// is tested before the timer, so bytes in by the last pass are accepted. A
// pause ends early when bytes come in (PollPause); on a pump that ends it so,
// a pass may pause up to what is left of the limit (100 ms at most), since
// the bytes would end it anyway: a port waiting for a reply then wakes for
// its bytes, not a hundred times a second.
bool TFlashWrRXCont::PollUntil(std::uint32_t limitMs, bool slowPass,
                               const std::function<bool()>& replyIn, bool quietPasses) {
    constexpr std::uint32_t kPassMs = 10;
    constexpr std::uint32_t kLongestPassMs = 100;
    const bool longPasses = !quietPasses && pump_ && pump_->pauseEndsOnBytes();
    // The timer is the process's one, restarted by every wait: should an
    // event run by the pump start another wait, this one still ends within
    // its limit from its own start.
    const std::uint32_t ownStart = processClock().tickCount();
    for (;;) {
        if (pump_)
            pump_->processMessages();
        std::uint32_t pause = kPassMs;
        if (longPasses) {
            // A reply in by now (its bytes came with those of the step
            // before) must not wait out a long pause that nothing will end.
            if (replyIn())
                return true;
            const std::uint32_t elapsed = processClock().tickCount() - tickStart;
            const std::uint32_t left = elapsed < limitMs ? limitMs - elapsed : 0;
            pause = std::clamp(left, kPassMs, kLongestPassMs);
        }
        PollPause(pause);
        if (replyIn())
            return true;
        if (slowPass)
            PollPause(10);
        if (pump_)
            pump_->processMessages();
        if (TickTimeout(1, limitMs) || TickElapsed(processClock().tickCount(), ownStart, limitMs))
            return false;
    }
}

}  // namespace nv7
