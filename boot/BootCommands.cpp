// The boot-mode commands: one frame out, one ACK or reply back.
#include "boot/BootProtocol.h"
#include "boot/BootTexts.h"
#include "link/FlashWrRx1.h"

namespace nv7 {

// Turns each boot-mode command into one exchange on the link: a bare code or a built frame goes
// out, and the answer decides the returned bool. Inquiries pair a command code with the reply code
// expected and pass on the caller's buffer and length, while selections, erasure and programming
// wait for an acknowledgement. Commands whose answers have another shape read the received bytes
// themselves. The order is left to the callers: an area or erase selection, for example, has to
// come before the blocks it applies to.
bool TFlashWrRXCont::SupportDeviceInquiry(std::uint8_t* buffer, std::int32_t& length) {
    return SendInquiry(kBootSupportDeviceInquiry, kReplySupportDevice, length, buffer);
}

bool TFlashWrRXCont::DeviceSelect(const DeviceCodeBytes& code) {
    std::uint8_t data[4];
    for (std::size_t i = 0; i < code.size(); ++i)
        data[i] = static_cast<std::uint8_t>(code[i]);
    const BootFrame frame = BuildBootDataFrame(kBootDeviceSelect, data, sizeof data);
    // The acknowledgement expected comes from the CPU table entry of the configured type, not from
    // kBootAck as in the clock mode selection.
    return SendFrameWaitAck(frame.data(), frame.size,
                            CpuOfType(FlashWrConfig.fCPUType).deviceSelectAck);
}

bool TFlashWrRXCont::ClockModeInquiry(std::uint8_t* buffer, std::int32_t& length) {
    return SendInquiry(kBootClockModeInquiry, kReplyClockMode, length, buffer);
}

// BootConnect passes byte 2 of the clock mode reply as the mode, so the inquiry has to succeed
// first.
bool TFlashWrRXCont::ClockModeSelect(std::uint8_t mode) {
    const BootFrame frame = BuildBootDataFrame(kBootClockModeSelect, &mode, 1);
    return SendFrameWaitAck(frame.data(), frame.size, kBootAck);
}

bool TFlashWrRXCont::TeibaiInquiry(std::uint8_t* buffer, std::int32_t& length) {
    return SendInquiry(kBootTeibaiInquiry, kReplyTeibai, length, buffer);
}

bool TFlashWrRXCont::FrequencyInquiry(std::uint8_t* buffer, std::int32_t& length) {
    return SendInquiry(kBootFrequencyInquiry, kReplyFrequency, length, buffer);
}

bool TFlashWrRXCont::UserBootAreaInquiry(std::uint8_t* buffer, std::int32_t& length) {
    return SendInquiry(kBootUserBootAreaInquiry, kReplyUserBootArea, length, buffer);
}

bool TFlashWrRXCont::UserAreaInquiry(std::uint8_t* buffer, std::int32_t& length) {
    return SendInquiry(kBootUserAreaInquiry, kReplyUserArea, length, buffer);
}

bool TFlashWrRXCont::WriteSizeInquiry(std::uint8_t* buffer, std::int32_t& length) {
    return SendInquiry(kBootWriteSizeInquiry, kReplyWriteSize, length, buffer);
}

bool TFlashWrRXCont::DataAreaCheckInquiry(std::uint8_t* buffer, std::int32_t& length) {
    return SendInquiry(kBootDataAreaCheckInquiry, kReplyDataAreaCheck, length, buffer);
}

bool TFlashWrRXCont::DataAreaInquiry(std::uint8_t* buffer, std::int32_t& length) {
    return SendInquiry(kBootDataAreaInquiry, kReplyDataArea, length, buffer);
}

// Works in two exchanges: the selection is acknowledged at the old rate, then a confirmation is
// exchanged at the new one. The rate is given in units of 100 bit/s, so 1152 selects 115200.
bool TFlashWrRXCont::NewBitRateSelect(std::uint16_t rate, std::uint16_t frequency,
                                      std::uint8_t ratio1, std::uint8_t ratio2) {
    const BootFrame frame = BuildNewBitRateFrame({rate, frequency, ratio1, ratio2});
    const bool acknowledged = SendFrameWaitAck(frame.data(), frame.size, kBootAck);
    // The boot program switches its rate after the ACK, so from the
    // confirmation on the port has to run at that rate too; at the default
    // rate, the speed the port is open at, nothing changes.
    const std::int32_t newRate = static_cast<std::int32_t>(rate) * 100;
    if (acknowledged && newRate != port_->baudRate())
        port_->setBaudRate(newRate);
    // Give the boot program time to switch, whatever came.
    Sleep(kNewBitRatePauseMs);
    // Without the ACK the port has kept its old rate, and no confirmation is sent.
    if (!acknowledged)
        return false;
    // Here the ACK code is itself the command sent, and the same code has to come back at the new
    // rate before the change counts as done.
    return SendCodeWaitAck(kBootAck, kBootAck);
}

bool TFlashWrRXCont::ProgEraseTransition(std::uint8_t& state) {
    // Stays 0 when no byte arrives within the limit.
    state = 0;
    const std::uint8_t code = kBootProgEraseTransition;
    SendBytes(&code, 1, true);
    if (!WaitRxCount(kBootReplyLimitMs, 1))
        return false;
    state = RxByte();
    // Which states count as accepted depends on the CPU type. The raw byte is handed out as well,
    // because IdCodeCheck uses it to decide whether an ID code has to be sent.
    return TransitionAccepted(FlashWrConfig.fCPUType, state);
}

bool TFlashWrRXCont::BootStatusInquiry(std::uint8_t* buffer, std::int32_t& length) {
    return SendInquiry(kBootStatusInquiry, kReplyBootStatus, length, buffer);
}

bool TFlashWrRXCont::IdCodeSend(const IdCodeBytes& code) {
    BootFrame frame = BuildBootDataFrame(kBootIdCodeSend, code.data(), kIdCodeLength);
    // Taken from the finished frame, so it has to come after the build and before the wipe.
    const SecretBytes secrets = BootDataFrameSecret(frame);
    const bool accepted = SendFrameWaitAck(frame.data(), frame.size,
                                           CpuOfType(FlashWrConfig.fCPUType).idCodeAck, &secrets);
    // Runs whether or not the code was accepted, which is why the result is held in a variable
    // first. The caller's own copy is not touched; sendIdCode clears that one.
    frame.wipe();
    return accepted;
}

bool TFlashWrRXCont::UserBootAreaSelect() {
    return SendCodeWaitAck(kBootUserBootAreaSelect, kBootAck);
}

bool TFlashWrRXCont::UserAreaSelect() {
    return SendCodeWaitAck(kBootUserAreaSelect, kBootAck);
}

bool TFlashWrRXCont::Write256(std::uint32_t address, const std::uint8_t* data) {
    // Only kEndAddress, which ends programming, may come without data. Any other address with a
    // null pointer is refused before anything is sent.
    if (address != kEndAddress && data == nullptr)
        return false;
    const BootFrame frame = BuildWrite256Frame(address, data);
    return SendFrameWaitAck(frame.data(), frame.size, kBootAck);
}

bool TFlashWrRXCont::EraseSelect() {
    return SendCodeWaitAck(kBootEraseSelect, kBootAck);
}

// Also ends an erasure: EraseByNumber passes kEndBlock after its last block, even when a block
// failed.
bool TFlashWrRXCont::BlockErase(std::uint8_t block) {
    const BootFrame frame = BuildBootDataFrame(kBootBlockErase, &block, 1);
    return SendFrameWaitAck(frame.data(), frame.size, kBootAck);
}

bool TFlashWrRXCont::BlockEraseAddr(std::uint32_t address) {
    // Most significant byte first, whatever the host's byte order: 0xFFFFB800 goes out as FF FF B8
    // 00.
    const std::uint8_t data[] = {
        static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
        static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
    const BootFrame frame = BuildBootDataFrame(kBootBlockEraseAddr, data, sizeof data);
    return SendFrameWaitAck(frame.data(), frame.size, kBootAck);
}

// The reply is left in replyBuffer_, where VerifyBlock compares the data from offset 5. Callers
// have to check frameLength before using the data, since bytes of an earlier read may lie behind a
// shorter reply.
bool TFlashWrRXCont::MemoryRead(std::uint8_t area, std::uint32_t address, std::uint32_t length,
                                bool userBoot, std::int32_t& frameLength) {
    const BootFrame frame = BuildMemoryReadFrame(area, address, length, userBoot);
    SendBytes(frame.data(), frame.size, true);
    // The user boot program answers with the boot program's reply code.
    return ReadLongReply(kReplyMemoryRead, kMemoryReadLimitMs, frameLength);
}

bool TFlashWrRXCont::UserBootAreaSum(std::uint8_t* buffer, std::int32_t& length) {
    return SendInquiry(kBootUserBootAreaSum, kReplyUserBootAreaSum, length, buffer);
}

bool TFlashWrRXCont::UserAreaSum(std::uint8_t* buffer, std::int32_t& length) {
    return SendInquiry(kBootUserAreaSum, kReplyUserAreaSum, length, buffer);
}

bool TFlashWrRXCont::DataAreaSum(std::uint8_t* buffer, std::int32_t& length) {
    return SendInquiry(kBootDataAreaSum, kReplyDataAreaSum, length, buffer);
}

bool TFlashWrRXCont::UserBootAreaBlankCheck() {
    return SendCodeWaitAck(kBootUserBootAreaBlankCheck, kBootAck);
}

// EraseUserArea skips the erasure on true and takes every false as not blank.
bool TFlashWrRXCont::UserAreaBlankCheck() {
    return SendCodeWaitAck(kBootUserAreaBlankCheck, kBootAck);
}

// On false, status tells how far the exchange got: 0 when nothing came, the error marker when its
// code did not follow, otherwise the error code.
bool TFlashWrRXCont::ReadLockBitStatus(std::uint32_t address, std::uint8_t& status) {
    status = 0;
    const BootFrame frame = BuildLockBitFrame(kBootReadLockBitStatus, address);
    SendBytes(frame.data(), frame.size, true);
    TickTimeout(0, kBootReplyLimitMs);
    if (!PollRxCount(kBootReplyLimitMs, 1, false))
        return false;
    status = RxByte();
    // Any first byte other than the error marker is the lock bit status itself, left for the
    // caller to interpret.
    if (status != kBootLockBitError)
        return true;
    // 0xF1 opens an error response; the code is left in status.
    if (!PollRxCount(kBootReplyLimitMs, 1, false))
        return false;
    status = RxByte();
    AddLog(QStringLiteral("エラーコード: ") + HexDigits(status, 2));
    return false;
}

bool TFlashWrRXCont::LockBitProgram(std::uint32_t address) {
    const BootFrame frame = BuildLockBitFrame(kBootLockBitProgram, address);
    return SendFrameWaitAck(frame.data(), frame.size, kBootAck);
}

bool TFlashWrRXCont::LockBitEnable() {
    return SendCodeWaitAck(kBootLockBitEnable, kBootAck);
}

bool TFlashWrRXCont::LockBitDisable() {
    return SendCodeWaitAck(kBootLockBitDisable, kBootAck);
}

void TFlashWrRXCont::UserBootRestart() {
    // The user boot program echoes the code and restarts; callers wait and
    // reconnect whatever came back.
    SendCodeWaitAck(kBootUserBootRestart, kBootUserBootRestart);
}

bool TFlashWrRXCont::UserBootCrcQuery() {
    const std::uint8_t code = kBootUserBootCrcQuery;
    SendBytes(&code, 1, true);
    // Waits for the whole reply, code and two CRC bytes, before the first byte is taken.
    if (!WaitRxCount(kBootReplyLimitMs, 3))
        return false;
    if (RxByte() != kReplyCrc)
        return false;
    const std::uint8_t high = RxByte();
    const std::uint8_t low = RxByte();
    // The high byte comes first: 0x12 then 0x34 gives 0x1234.
    const auto crc = static_cast<std::uint16_t>(high << 8 | low);
    AddLog(QStringLiteral("CRC Data: 0x") + HexDigits(crc, 4));
    // True only when the reported CRC equals that of the loaded image. A mismatch returns the same
    // false as a missing reply, but only after the CRC has been logged.
    return crc == RomImageCrc();
}

}  // namespace nv7
