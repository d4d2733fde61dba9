// Erasing, programming and verifying the user area over the boot mode.
#include <algorithm>
#include <cstring>

#include "boot/BootProtocol.h"
#include "boot/BootTexts.h"
#include "link/FlashWrRx1.h"

namespace nv7 {

namespace {

// The top 16 KiB of the user area hold the R/W's user boot program.
constexpr std::uint64_t kUserBootProgramBytes = 16384;

// Erasure by block address (the CPU table's eraseByAddress): 2 KiB blocks from the top down; the
// user boot program occupies the top eight.
constexpr std::uint32_t kEraseBlockBytes = 0x800;
constexpr std::uint32_t kFirstEraseAddress = 0xFFFFF800;
constexpr std::uint32_t kFirstEraseAddressUserBoot = 0xFFFFB800;
constexpr std::int64_t kUserBootEraseBlocks = 8;

// Erasure by block number (other CPUs): blocks 0 to 29 whatever the ROM
// size; blocks 0 to 3 hold the user boot program.
constexpr int kFirstEraseBlockUserBoot = 4;
constexpr int kEraseBlockCount = 30;

constexpr int kVerifyAttempts = 3;
constexpr std::size_t kLongReplyDataOffset = 5;

QString addressText(std::uint32_t address) {
    return HexDigits(address, 8);
}

}  // namespace

bool TFlashWrRXCont::IsNotBlank(const std::uint8_t* bytes, std::size_t count) {
    return std::any_of(bytes, bytes + count, [](std::uint8_t b) { return b != 0xFF; });
}

void TFlashWrRXCont::SetGauge(std::uint64_t done, std::uint64_t total, std::uint64_t busyDone,
                              std::uint64_t busyTotal) {
    if (owner_ == nullptr)
        return;
    owner_->setGauge(total == 0 ? 0 : static_cast<int>(done * 100 / total));
    owner_->setBlockProgress(done, total, busyDone, busyTotal);
}

std::uint32_t TFlashWrRXCont::BlocksToWrite(bool userBoot) const {
    const std::uint32_t count = UserRangeBlocks(userBoot);
    const std::size_t size = RomImage.size();
    const std::uint8_t* bytes = RomImage.bytes().data();
    std::uint32_t withData = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t offset = std::size_t{i} * kWriteBlockSize;
        // Bytes past the image's end are blank, as ReadImageBlock takes them.
        if (offset < size && IsNotBlank(bytes + offset, std::min(kWriteBlockSize, size - offset)))
            ++withData;
    }
    return withData;
}

std::uint32_t TFlashWrRXCont::UserRangeBlocks(bool userBoot) const {
    std::uint64_t size = std::uint64_t{RomEnd} - RomStart + 1;
    if (userBoot)
        size = size > kUserBootProgramBytes ? size - kUserBootProgramBytes : 0;
    return static_cast<std::uint32_t>(size / kWriteBlockSize);
}

// The image is sized when it is made; when the ROM window has grown since,
// it ends before the range does. Bytes past its end are taken as blank 0xFF:
// they are then neither written nor read back, which leaves them erased, and
// the image CRC counts them as 0xFF as well, so the result stays consistent.
void TFlashWrRXCont::ReadImageBlock(std::uint32_t block, std::uint8_t* into) {
    const std::size_t offset = std::size_t{block} * kWriteBlockSize;
    const std::size_t size = RomImage.size();
    const std::size_t present = offset < size ? std::min(kWriteBlockSize, size - offset) : 0;
    if (present > 0)
        std::memcpy(into, RomImage.bytes().data() + offset, present);
    std::fill(into + present, into + kWriteBlockSize, std::uint8_t{0xFF});
    RomImage.seek(std::min(offset + kWriteBlockSize, size));
}

bool TFlashWrRXCont::ForEachBlockWithData(
    OperatorDisplay* addressLabel, bool userBoot,
    const std::function<bool(std::uint32_t, const std::uint8_t*)>& send) {
    const std::uint32_t count = UserRangeBlocks(userBoot);
    const std::uint32_t withData = BlocksToWrite(userBoot);
    RomImage.seek(0);
    std::uint32_t address = RomStart;
    std::array<std::uint8_t, kWriteBlockSize> block;
    std::uint32_t sent = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (addressLabel)
            addressLabel->setAddressText(addressText(address));
        ReadImageBlock(i, block.data());
        if (IsNotBlank(block.data(), block.size())) {
            if (!send(address, block.data()))
                return false;
            ++sent;
        }
        address += kWriteBlockSize;
        SetGauge(i + 1, count, sent, withData);
    }
    return true;
}

bool TFlashWrRXCont::EraseByAddress(bool userBoot) {
    std::int64_t total = (std::int64_t{RomEnd} - RomStart) / kEraseBlockBytes + 1;
    std::uint32_t address = kFirstEraseAddress;
    if (userBoot) {
        total = std::max<std::int64_t>(total - kUserBootEraseBlocks, 0);
        address = kFirstEraseAddressUserBoot;
    }
    bool ok = true;
    for (std::int64_t i = 0; i < total; ++i) {
        ok = BlockEraseAddr(address);
        if (!ok) {
            AddLog(QString::number(i) + QStringLiteral("Erase 失敗 : 0x") +
                   HexDigits(static_cast<std::uint32_t>(i), 8));
            break;
        }
        address -= kEraseBlockBytes;
        SetGauge(static_cast<std::uint64_t>(i + 1), static_cast<std::uint64_t>(total));
    }
    // Ends the erasure, also after a failure. An unanswered end leaves the
    // boot program erasing, so the erasure is not done.
    if (!BlockEraseAddr(kEndAddress) && ok) {
        AddLog(QStringLiteral("Erase 終了失敗"));
        ok = false;
    }
    return ok;
}

bool TFlashWrRXCont::EraseByNumber(bool userBoot) {
    const int first = userBoot ? kFirstEraseBlockUserBoot : 0;
    bool ok = true;
    for (int n = first; n < kEraseBlockCount; ++n) {
        ok = BlockErase(static_cast<std::uint8_t>(n));
        if (!ok) {
            AddLog(QString::number(n) + QStringLiteral("Erase 失敗"));
            break;
        }
        AddLog(QString::number(n) + QStringLiteral("Erase 成功"));
        SetGauge(static_cast<std::uint64_t>(n - first + 1),
                 static_cast<std::uint64_t>(kEraseBlockCount - first));
    }
    // Ends the erasure, also after a failure; see EraseByAddress.
    if (!BlockErase(kEndBlock) && ok) {
        AddLog(QStringLiteral("Erase 終了失敗"));
        ok = false;
    }
    return ok;
}

bool TFlashWrRXCont::EraseUserArea(bool userBoot) {
    SetGauge(0, 1);
    if (UserAreaBlankCheck()) {
        AddLog(QStringLiteral("User ROM : BLANK"));
        return true;
    }
    AddLog(QStringLiteral("User ROM : NO BLANK"));
    if (!EraseSelect()) {
        AddLog(QStringLiteral("NG: 消去選択"));
        return false;
    }
    const bool ok = CpuOfType(FlashWrConfig.fCPUType).eraseByAddress ? EraseByAddress(userBoot)
                                                                     : EraseByNumber(userBoot);
    AddLog(ok ? QStringLiteral("OK: 消去") : QStringLiteral("NG: 消去"));
    return ok;
}

bool TFlashWrRXCont::ProgramUserArea(OperatorDisplay* addressLabel, bool userBoot) {
    SetGauge(0, 1);
    if (!UserAreaSelect()) {
        AddLog(QStringLiteral("NG: ユーザ領域書き込み選択"));
        return false;
    }
    bool ok = ForEachBlockWithData(addressLabel, userBoot,
                                   [this](std::uint32_t address, const std::uint8_t* block) {
                                       if (Write256(address, block))
                                           return true;
                                       AddLog(QStringLiteral("Write 失敗"));
                                       return false;
                                   });
    // The end of programming marks the firmware as complete: unanswered, the
    // R/W would come up in its user boot program whatever the CRC says.
    if (ok && !Write256(kEndAddress, nullptr)) {
        AddLog(QStringLiteral("Write 終了失敗"));
        ok = false;
    }
    AddLog(ok ? QStringLiteral("OK: Prog") : QStringLiteral("NG: Prog"));
    return ok;
}

// Up to three reads of one block; a failed read is logged, a mismatch is not.
bool TFlashWrRXCont::VerifyBlock(std::uint32_t address, const std::uint8_t* block, bool userBoot) {
    for (int attempt = 0; attempt < kVerifyAttempts; ++attempt) {
        std::int32_t frameLength = 0;
        if (!MemoryRead(kUserArea, address, kWriteBlockSize, userBoot, frameLength)) {
            AddLog(QStringLiteral("Read 失敗"));
            continue;
        }
        // A reply of another size would leave stale bytes of an earlier read
        // where the data are compared.
        if (frameLength == static_cast<std::int32_t>(kWriteBlockSize + kLongReplyOverhead) &&
            std::memcmp(replyBuffer_.data() + kLongReplyDataOffset, block, kWriteBlockSize) == 0) {
            return true;
        }
    }
    return false;
}

bool TFlashWrRXCont::VerifyUserArea(OperatorDisplay* addressLabel, bool userBoot) {
    SetGauge(0, 1);
    const bool ok = ForEachBlockWithData(
        addressLabel, userBoot, [this, userBoot](std::uint32_t address, const std::uint8_t* block) {
            return VerifyBlock(address, block, userBoot);
        });
    AddLog(ok ? QStringLiteral("OK: Verify") : QStringLiteral("NG: Verify"));
    return ok;
}

}  // namespace nv7
