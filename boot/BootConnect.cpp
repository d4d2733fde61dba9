// Bringing the boot program from reset to its programming/erasure command
// state: bit-rate matching, the selections, the ID code check.
#include "boot/BootProtocol.h"
#include "boot/BootTexts.h"
#include "link/FlashWrRx1.h"

namespace nv7 {

bool TFlashWrRXCont::BitRateMatch() {
    Sleep(kMatchStartPauseMs);
    const std::uint8_t matchByte = kBootMatchByte;
    // The receive ring is cleared by the callers, so the first byte in it is
    // the boot program's echo.
    for (int i = 0; i < kMatchByteTries; ++i) {
        SendBytes(&matchByte, 1, false);
        Sleep(kMatchBytePauseMs);
        if (pump_)
            pump_->processMessages();
        if (RxCount() > 0)
            break;
    }
    if (RxCount() == 0 || PeekByte(0) != kBootMatchByte)
        return false;
    RxClear();
    const std::uint8_t confirm = kBootMatchConfirm;
    SendBytes(&confirm, 1, true);
    if (!WaitRxCount(kBootReplyLimitMs, 1))
        return false;
    return RxByte() == kBootMatchConfirmed;
}

bool TFlashWrRXCont::BootConnect() {
    // The selections are sent even after a failed step, each with its own NG
    // line, so the log shows every step the boot program did not take.
    bool connected = BitRateMatch();
    if (!connected)
        AddLog(QStringLiteral("NG: ビットレート合わせ込み"));
    if (!DeviceSelect(DeviceCode)) {
        AddLog(QStringLiteral("NG: デバイス選択"));
        connected = false;
    }
    if (CpuOfType(FlashWrConfig.fCPUType).clockModeSteps) {
        std::int32_t length = 0;
        if (!ClockModeInquiry(replyBuffer_.data(), length)) {
            connected = false;
        } else if (!ClockModeSelect(replyBuffer_[2])) {
            AddLog(QStringLiteral("NG: クロックモード選択"));
            connected = false;
        }
    }
    if (!connected)
        return false;

    TakeFixedRatios(FlashWrConfig);
    const NewBitRateFields fields = EncodeNewBitRate(FlashWrConfig);
    const bool selected =
        NewBitRateSelect(fields.rate, fields.frequency, fields.ratio1, fields.ratio2);
    AddLog(QStringLiteral("SPEED :") + QString::number(std::uint32_t{fields.rate} * 100));
    AddLog(QStringLiteral("FREQ :") + FormatGroupedTwoDecimals(FlashWrConfig.freq) +
           QStringLiteral("MHz"));
    AddLog(QStringLiteral("逓倍比１ :") + QString::number(FlashWrConfig.teibai1));
    AddLog(QStringLiteral("逓倍比２ :") + QString::number(FlashWrConfig.teibai2));
    if (!selected)
        AddLog(QStringLiteral("NG: 新ビットレート選択"), true);
    return selected;
}

namespace {

enum class IdCodeResult { Accepted, Refused, Unanswered, Unusable };

}  // namespace

// Sends ID code 1 or 2 of the access settings. A code that is missing or of
// the wrong length is never sent: the forced line names the problem, which
// never holds a value.
static IdCodeResult sendIdCode(TFlashWrRXCont& cont, const AccessSettings& access, int which) {
    const std::optional<AccessCode>& code = which == 1 ? access.IdCode1 : access.IdCode2;
    if (!code || code->bytes().size() != kIdCodeLength) {
        QString problem = access.problem;
        problem.replace(QLatin1Char('\n'), QStringLiteral("; "));
        if (problem.isEmpty())
            problem = QStringLiteral("IdCode%1 has the wrong length").arg(which);
        cont.AddLog(QStringLiteral("NG: ID コードチェック: IdCode%1 が使えません (%2)")
                        .arg(which)
                        .arg(problem),
                    true);
        return IdCodeResult::Unusable;
    }
    TFlashWrRXCont::IdCodeBytes bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(code->bytes()[static_cast<int>(i)]);
    }
    const bool accepted = cont.IdCodeSend(bytes);
    volatile std::uint8_t* wipe = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        wipe[i] = 0;
    if (accepted)
        return IdCodeResult::Accepted;
    return cont.AckAnswered() ? IdCodeResult::Refused : IdCodeResult::Unanswered;
}

bool TFlashWrRXCont::IdCodeCheck(bool userBoot) {
    IdCodeRefused = false;
    std::uint8_t state = 0;
    bool ok = ProgEraseTransition(state);
    if (ok && state == kBootStateIdCodeWanted) {
        const AccessSettings access = ReadAccessSettings();
        // The user boot program holds ID code 1, the boot program code 2;
        // a code not accepted gets the other, a code that cannot be sent ends it.
        IdCodeResult result = sendIdCode(*this, access, userBoot ? 1 : 2);
        bool refused = result == IdCodeResult::Refused;
        if (result == IdCodeResult::Refused || result == IdCodeResult::Unanswered) {
            result = sendIdCode(*this, access, userBoot ? 2 : 1);
            refused = refused || result == IdCodeResult::Refused;
        }
        ok = result == IdCodeResult::Accepted;
        IdCodeRefused = !ok && refused;
    }
    if (!ok)
        AddLog(QStringLiteral("NG: ID コードチェック"));
    return ok;
}

}  // namespace nv7
