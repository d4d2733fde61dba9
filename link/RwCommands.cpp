// The R/W's host command protocol and the interface board's commands.
#include <algorithm>
#include <exception>

#include "link/FlashWrRx1.h"
#include "link/LinkSpeeds.h"
#include "link/RwFrame.h"
#include "platform/Clock.h"

namespace nv7 {

namespace {

constexpr std::uint32_t kReplyLimitMs = 1000;
constexpr std::uint32_t kProgModeLimitMs = 1500;
// The part of the program-mode reply that decides: STX, address, command,
// LEN, the response code among them.
constexpr std::size_t kProgModeHeadLength = 6;
// Longer than an adapter's latency timer (16 ms at most) holds bytes back.
constexpr std::uint32_t kQuietLineMs = 40;
constexpr std::uint32_t kRestartPauseMs = 500;

// Sub-commands.
constexpr std::uint8_t kSubRestart = 0x9D;
constexpr std::uint8_t kSubIfRestart = 0x0A;
constexpr std::uint8_t kSubEsp32Param = 0x04;
constexpr std::uint8_t kSubDousaMode = 0x00;
constexpr std::uint8_t kSubDousaModeSave = 0x10;
constexpr std::uint8_t kSubTxOnOff = 0x9E;
constexpr std::uint8_t kSubEepromWrite = 0x83;
constexpr std::uint8_t kSubEepromInit = 0x71;
constexpr std::uint8_t kSubEepromFactory = 0x6F;
constexpr std::uint8_t kSubRomVersion = 0x90;
constexpr std::uint8_t kSubModelName = 0x93;
constexpr std::uint8_t kSubProgMode = 0x9B;

// Largest data that fits the one-byte LEN of a frame and the frame buffers.
constexpr std::size_t kPassThroughMaxData = 249;
constexpr std::uint8_t kEepromRdWrMaxWords = 122;
constexpr std::uint8_t kEepromWriteMaxWords = 125;

struct EepromBlockTexts {
    const char* writeHeader;
    std::uint8_t readSub;
    const char* readHeader;
};

EepromBlockTexts eepromBlockTexts(std::uint8_t block) {
    switch (block) {
        case 0:
            return {"EEPROM_RDWR_CMD TX: ", 0x70, "EEPROM_RDWR_CMD RX: "};
        case 1:
            return {"EEPROM_RDWR_CMD2 TX: ", 0x72, "EEPROM_RDWR_CMD2 RX: "};
        case 2:
            return {"EEPROM_RDWR_CMD3 TX: ", 0x73, "EEPROM_RDWR_CMD3 RX: "};
        case 3:
            return {"EEPROM_RDWR_CMD4 TX: ", 0x83, "EEPROM_RDWR_CMD4 RX: "};
        case 254:
            return {"??????? TX: ", 0x83, "Read Factory Init Data RX: "};
        case 255:
            return {"EEPROM_ALLDATA TX: ", 0x83, "Read All EEPROM RX: "};
        default:
            return {"??????? TX: ", 0x7C, "RC663_EEPROM_RDWR RX: "};
    }
}

std::vector<std::uint8_t> eepromWriteData(std::uint8_t block, std::uint8_t address,
                                          const std::uint8_t* data, std::uint8_t wordCount) {
    // Sized up front: growing a list-initialised vector makes GCC 12 see a
    // copy past its first buffer (-Warray-bounds, a false alarm).
    const std::size_t dataBytes = 2 * static_cast<std::size_t>(wordCount);
    std::vector<std::uint8_t> payload(4 + dataBytes);
    payload[0] = kSubEepromWrite;
    payload[1] = block;
    payload[2] = address;
    payload[3] = wordCount;
    std::copy(data, data + dataBytes, payload.begin() + 4);
    return payload;
}

// Bits 7 and 6 of the option byte carry the R/W's host-link speed.
// A speed without a row gets the bits of 19200, none.
std::uint8_t speedBits(std::int32_t speed) {
    const LinkSpeed* row = FindLinkSpeed(speed);
    return row ? row->optionBits : 0x00;
}

}  // namespace

void TFlashWrRXCont::SendRwFrame(const QString& header, const std::vector<std::uint8_t>& frame,
                                 bool forceByteLine) {
    if (fDispTxInfo) {
        AddLog(header);
        AddLog(ByteDump(QString(), frame), forceByteLine);
    }
    SendBytes(frame.data(), frame.size(), true);
}

void TFlashWrRXCont::TakeBytes(std::uint8_t* into, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        into[i] = RxByte();
}

void TFlashWrRXCont::DropBytes(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        RxByte();
}

bool TFlashWrRXCont::TakeResponseAccepted() {
    std::uint8_t head[3];
    TakeBytes(head, 3);
    return head[2] == kResponseAccepted;
}

bool TFlashWrRXCont::ReadNineCharacters(std::array<char, 10>& into) {
    DropBytes(5);
    for (int i = 0; i < 9; ++i)
        into[static_cast<std::size_t>(i)] = static_cast<char>(RxByte());
    into[9] = '\0';
    return true;
}

bool TFlashWrRXCont::RwRestart() {
    SendRwFrame(QStringLiteral("RW_RESTART_CMD: "), BuildRwFrame(rwcode::Set, {kSubRestart}));
    Sleep(kRestartPauseMs);
    return true;
}

bool TFlashWrRXCont::IfRestart() {
    SendRwFrame(QStringLiteral("IF_RESTART_CMD: "),
                BuildRwFrame(rwcode::Interface, {kSubIfRestart}));
    Sleep(kRestartPauseMs);
    return WaitRwFrame(kReplyLimitMs, {8}) && TakeResponseAccepted();
}

bool TFlashWrRXCont::Esp32ParamSysMode() {
    SendRwFrame(QStringLiteral("ESP32_PARAM_SYSMODE: "),
                BuildRwFrame(rwcode::Interface, {kSubEsp32Param, 0x08, 0x01}));
    return WaitRwFrame(kReplyLimitMs, {9}) && TakeResponseAccepted();
}

bool TFlashWrRXCont::Esp32ParamUart(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const auto packed = static_cast<std::uint8_t>(a | (b << 4));
    SendRwFrame(QStringLiteral("ESP32_PARAM_UART: "),
                BuildRwFrame(rwcode::Interface, {kSubEsp32Param, 0x01, packed, c}));
    return WaitRwFrame(kReplyLimitMs, {9}) && TakeResponseAccepted();
}

bool TFlashWrRXCont::DousaModeGet(std::uint8_t& mode, std::uint8_t& second, std::uint8_t& option) {
    SendRwFrame(QStringLiteral("DousaModeSet: "), BuildRwFrame(rwcode::Query, {kSubDousaMode}));
    // A refused or corrupt reply carries no values: taken as data they would
    // be written back to the R/W with the save flag.
    if (!WaitRwFrame(kReplyLimitMs, {16, kSubDousaMode, true}))
        return false;
    DropBytes(5);
    mode = RxByte();
    second = RxByte();
    option = RxByte();
    return true;
}

bool TFlashWrRXCont::DousaModeSet(std::uint8_t mode, std::uint8_t second, bool save,
                                  std::uint16_t word, std::uint8_t option) {
    const std::uint8_t sub = save ? kSubDousaModeSave : kSubDousaMode;
    SendRwFrame(QStringLiteral("DousaModeSet: "),
                BuildRwFrame(rwcode::Set,
                             {sub, mode, second, option, 0x01, static_cast<std::uint8_t>(word >> 8),
                              static_cast<std::uint8_t>(word & 0xFF)}));
    return WaitRwFrame(kReplyLimitMs, {7}) && TakeResponseAccepted();
}

bool TFlashWrRXCont::SetRwSpeed(std::int32_t speed) {
    try {
        if (!port_->isOpen())
            return false;
        TDousaParams fallback;
        TDousaParams& params = owner_ ? owner_->DousaParams : fallback;
        params.option = static_cast<std::uint8_t>((params.option & 0x3F) | speedBits(speed));
        auto send = [&] {
            return DousaModeSet(params.mode, params.second, true, params.word, params.option);
        };
        send();  // the first is often lost while the R/W wakes up; its result does not count
        bool accepted = send();
        if (!accepted)
            accepted = send();
        if (!accepted)
            return false;
        RwRestart();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TFlashWrRXCont::TxOnOff(std::uint8_t on) {
    SendRwFrame(QStringLiteral("TXON_OFF_CMD: "), BuildRwFrame(rwcode::Set, {kSubTxOnOff, on}));
    return WaitRwFrame(kReplyLimitMs, {9}) && TakeResponseAccepted();
}

bool TFlashWrRXCont::PassThroughCmd(std::uint8_t code, const std::uint8_t* data, std::size_t count,
                                    std::int32_t& length, std::uint8_t* buffer) {
    if (count > kPassThroughMaxData || length < 3)
        return false;
    SendRwFrame(QStringLiteral("PassThroughCmd: "),
                BuildRwFrame(code, std::vector<std::uint8_t>(data, data + count)));
    if (!WaitRwFrame(kReplyLimitMs, {static_cast<std::size_t>(length)}))
        return false;
    if (!TakeResponseAccepted())
        return false;
    TakeBytes(buffer, static_cast<std::size_t>(length - 3));
    length -= 3;
    return true;
}

bool TFlashWrRXCont::EepromRdWrCmd(std::uint8_t block, std::uint8_t address,
                                   std::int32_t replyLength, const std::uint8_t* data,
                                   std::uint8_t wordCount) {
    if (wordCount > kEepromRdWrMaxWords)
        return false;
    SendRwFrame(QLatin1String(eepromBlockTexts(block).writeHeader),
                BuildRwFrame(rwcode::Set, eepromWriteData(block, address, data, wordCount)));
    return WaitRwFrame(kReplyLimitMs, {static_cast<std::size_t>(std::max(replyLength, 0))}) &&
           TakeResponseAccepted();
}

bool TFlashWrRXCont::EepromWrite(std::uint8_t block, std::uint8_t address, const std::uint8_t* data,
                                 std::uint8_t wordCount) {
    // LEN is one byte: more words would wrap it and send a corrupt frame.
    if (wordCount > kEepromWriteMaxWords)
        return false;
    SendRwFrame(QLatin1String(eepromBlockTexts(block).writeHeader),
                BuildRwFrame(rwcode::Set, eepromWriteData(block, address, data, wordCount)));
    return WaitRwAck(8);
}

bool TFlashWrRXCont::EepromRead(std::uint8_t block, std::uint8_t address, std::uint8_t* buffer,
                                std::uint8_t wordCount) {
    const EepromBlockTexts texts = eepromBlockTexts(block);
    std::vector<std::uint8_t> payload{texts.readSub};
    if (texts.readSub == kSubEepromWrite)
        payload.push_back(block);
    payload.push_back(address);
    payload.push_back(wordCount);
    SendRwFrame(QLatin1String(texts.readHeader), BuildRwFrame(rwcode::Query, payload));
    if (!WaitRwAck(2 * wordCount + 10))
        return false;
    std::uint8_t echo[4];
    TakeBytes(echo, 4);
    if (echo[1] != texts.readSub || echo[2] != address || echo[3] != wordCount)
        return false;
    TakeBytes(buffer, 2 * static_cast<std::size_t>(wordCount));
    return true;
}

bool TFlashWrRXCont::EepromInitCmd(bool init, bool scanMode) {
    if (!init) {
        SendRwFrame(QStringLiteral("EEPROM_FACT_CMD: "),
                    BuildRwFrame(rwcode::Set, {kSubEepromFactory}));
    } else if (scanMode) {
        SendRwFrame(QStringLiteral("EEPROM_INIT_CMD: "),
                    BuildRwFrame(rwcode::Set, {kSubEepromInit, 0x01}));
    } else {
        SendRwFrame(QStringLiteral("EEPROM_INIT_CMD: "),
                    BuildRwFrame(rwcode::Set, {kSubEepromInit}));
    }
    return WaitRwAck(8);
}

bool TFlashWrRXCont::WaitRwAck(std::int32_t n) {
    return WaitRwFrame(kReplyLimitMs, {static_cast<std::size_t>(std::max(n, 0))}) &&
           TakeResponseAccepted();
}

// The R/W and the interface board answer the same version query under
// their own command codes.
bool TFlashWrRXCont::QueryRomVersion(std::uint8_t code, bool log) {
    SendRwFrame(QStringLiteral("ＲＯＭのバージョン情報"),
                BuildRwFrame(code, {kSubRomVersion, 0x00}), true);
    // Only an accepted reply that echoes the query is a version; anything
    // else counts as no answer.
    if (!WaitRwFrame(kReplyLimitMs, {17, kSubRomVersion, true})) {
        AddLog(QStringLiteral("Time Over(10)"));
        return false;
    }
    ReadNineCharacters(RomVersion);
    if (log)
        AddLog(QStringLiteral("ROM Version : ") + ShownText(RomVersion.data()), true);
    return true;
}

bool TFlashWrRXCont::GetRomVersion(bool log) {
    return QueryRomVersion(rwcode::Query, log);
}

bool TFlashWrRXCont::GetIfbRomVersion(bool log) {
    return QueryRomVersion(rwcode::Interface, log);
}

bool TFlashWrRXCont::GetModelName(bool log) {
    RxClear();
    SendRwFrame(QStringLiteral("機種名（ModelName）の取得"),
                BuildRwFrame(rwcode::Query, {kSubModelName}));
    if (!WaitRwFrame(kReplyLimitMs, {17, kSubModelName, true}))
        return false;
    ReadNineCharacters(ModelName);
    if (log)
        AddLog(QStringLiteral("Module : ") + ShownText(ModelName.data()), true);
    return true;
}

bool TFlashWrRXCont::SetProgMode() {
    RxClear();
    ProgModeRefused = false;
    const AccessSettings access = ReadAccessSettings();
    if (!access.ProgramModeCode) {
        // Nothing to send without the code; say which setting is wrong, never its value.
        AddLog(
            QStringLiteral("NG: ST_PROG_MODE: アクセス設定がありません (%1)").arg(access.problem),
            true);
        return false;
    }
    const QByteArray& code = access.ProgramModeCode->bytes();
    std::vector<std::uint8_t> payload(1 + static_cast<std::size_t>(code.size()));
    payload[0] = kSubProgMode;
    std::copy(code.begin(), code.end(), payload.begin() + 1);
    std::vector<std::uint8_t> frame = BuildRwFrame(rwcode::Set, payload);
    if (fDispTxInfo)
        AddLog(QStringLiteral("ST_PROG_MODE: "));
    SendSecretBytes(frame.data(), frame.size(), RwFrameSecret(frame, 1));
    std::fill(frame.begin(), frame.end(), 0);
    std::fill(payload.begin(), payload.end(), 0);

    std::size_t length = 0;
    if (!WaitProgModeReply(length)) {
        LogMismatchedReply({kProgModeHeadLength}, true);
        AddLog(QStringLiteral("Time Over(10)"));
        return true;
    }
    std::uint8_t head[3];
    TakeBytes(head, 3);
    DropBytes(length - 3);
    ProgModeRefused = head[2] != kResponseAccepted;
    AddLog(head[2] == kResponseAccepted ? QStringLiteral("ACK Recieve") : QStringLiteral("Error"));
    return true;
}

// The R/W may answer the switch with no more than the six bytes that the
// request's reply was always read by, and then talk boot mode. A whole frame
// is taken whole; six bytes from STX that no whole frame follows are taken
// as the reply once the line has fallen quiet (an adapter's latency timer
// may hold the rest back a little), or when the limit comes with them in.
// A frame whole by its LEN whose SUM differs is no head: it is no answer.
bool TFlashWrRXCont::WaitProgModeReply(std::size_t& length) {
    const RwReplyShape wholeFrame{kProgModeHeadLength};
    std::int32_t seen = -1;
    std::uint32_t lastArrival = 0;
    auto headIn = [&]() -> bool {
        const std::vector<std::uint8_t> bytes = UnreadBytes();
        const auto stx = std::find(bytes.begin(), bytes.end(), kStx);
        if (bytes.end() - stx < static_cast<std::ptrdiff_t>(kProgModeHeadLength))
            return false;
        if (FindMismatchedRwFrame(bytes.data(), bytes.size(), wholeFrame))
            return false;
        DropBytes(static_cast<std::size_t>(stx - bytes.begin()));
        length = kProgModeHeadLength;
        return true;
    };
    auto replyIn = [&]() -> bool {
        if (BringRwFrameToFront(wholeFrame)) {
            length = static_cast<std::size_t>(ring_.peek(3)) + 7;
            return true;
        }
        const std::uint32_t now = processClock().tickCount();
        if (RxCount() != seen) {
            seen = RxCount();
            lastArrival = now;
            return false;
        }
        return TickElapsed(now, lastArrival, kQuietLineMs) && headIn();
    };
    TickTimeout(0, kProgModeLimitMs);
    return PollUntil(kProgModeLimitMs, false, replyIn, true) || headIn();
}

QString ShownText(const char* text) {
    QString shown;
    for (const char* c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<std::uint8_t>(*c);
        if (byte >= 0x20 && byte < 0x7F)
            shown += QLatin1Char(*c);
        else
            shown += QStringLiteral("\\x") +
                     QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return shown;
}

}  // namespace nv7
