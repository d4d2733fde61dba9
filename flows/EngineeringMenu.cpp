#include "flows/EngineeringMenu.h"

#include <QStringList>
#include <algorithm>
#include <array>

#include "boot/BootProtocol.h"
#include "boot/BootTexts.h"

namespace nv7 {

namespace {

// The RX231's device code, which the device selection item sends whatever
// CPU the settings name; the awaited ACK still follows the settings.
constexpr DeviceCodeBytes kRx231DeviceCode = {'8', 'a', '0', '2'};

constexpr std::uint32_t kPortSpeedForMatching = 19200;
constexpr std::uint32_t kMemoryReadAddress = 0xFFFA0000;
constexpr std::uint32_t kMemoryReadLength = 256;
constexpr std::uint32_t kLockBitAddress = 0xFFFEFFFF;
constexpr std::uint8_t kDataAreaPresent = 0x21;
constexpr std::uint8_t kUnlockedBit = 0x40;
// The ID code the item sends: the erased value, never one of the installation's codes.
constexpr std::uint8_t kBlankIdCodeByte = 0xFF;

// The data of a sized reply, from byte 2 up to its SUM. A field is read only
// when it lies wholly inside, so a reply shorter than its own counts promise
// prints what it holds and nothing from beyond it.
class ReplyData {
  public:
    ReplyData(const std::uint8_t* frame, std::int32_t length)
        : frame_(frame),
          end_(std::clamp<std::int32_t>(
              length - 1, 0, static_cast<std::int32_t>(TFlashWrRXCont::kSizedReplyBytes - 1))) {}

    bool Holds(std::int32_t offset, std::int32_t count) const {
        return offset >= kFirstData && count >= 0 && offset + count <= end_;
    }
    std::uint8_t Byte(std::int32_t offset) const { return frame_[offset]; }
    std::uint16_t BigEndian16(std::int32_t offset) const {
        return static_cast<std::uint16_t>((frame_[offset] << 8) | frame_[offset + 1]);
    }
    std::uint32_t BigEndian32(std::int32_t offset) const {
        return (std::uint32_t{frame_[offset]} << 24) | (std::uint32_t{frame_[offset + 1]} << 16) |
               (std::uint32_t{frame_[offset + 2]} << 8) | frame_[offset + 3];
    }
    // One byte per character; characters beyond the data are left out.
    QString Characters(std::int32_t offset, std::int32_t count) const {
        QString text;
        for (std::int32_t i = offset; i < offset + count && Holds(i, 1); ++i)
            text += QChar(frame_[i]);
        return text;
    }

    static constexpr std::int32_t kFirstData = 2;  // after the reply code and the size

  private:
    const std::uint8_t* frame_;
    std::int32_t end_;
};

QString Hex8(std::uint32_t value) {
    return QStringLiteral("0x") + HexDigits(value, 8);
}

// Count, then per area its number, first and last address (replies 0x34, 0x35).
QStringList AreaLines(const ReplyData& reply) {
    QStringList lines;
    std::int32_t offset = ReplyData::kFirstData;
    if (!reply.Holds(offset, 1))
        return lines;
    const int count = reply.Byte(offset++);
    lines << QStringLiteral("領域数: ") + QString::number(count);
    for (int area = 1; area <= count && reply.Holds(offset, 8); ++area, offset += 8) {
        lines << QString::number(area) + QStringLiteral("--------------------------");
        lines << QStringLiteral("領域先頭アドレス: ") + Hex8(reply.BigEndian32(offset));
        lines << QStringLiteral("領域最終アドレス: ") + Hex8(reply.BigEndian32(offset + 4));
    }
    return lines;
}

QStringList ChecksumLines(const ReplyData& reply) {
    if (!reply.Holds(2, 4))
        return {};
    return {QStringLiteral("サムチェック: ") + Hex8(reply.BigEndian32(2))};
}

// Two device records whatever the count says; the reply's length, not the
// count, bounds them.
QStringList SupportDeviceLines(const ReplyData& reply) {
    QStringList lines;
    if (!reply.Holds(2, 1))
        return lines;
    lines << QStringLiteral("デバイス数: ") + QString::number(reply.Byte(2));
    constexpr int kRecordsShown = 2;
    constexpr std::int32_t kCodeLength = 4;
    std::int32_t offset = 3;
    for (int record = 0; record < kRecordsShown; ++record) {
        if (!reply.Holds(offset, 1 + kCodeLength))
            break;
        const std::int32_t characters = reply.Byte(offset);
        const std::int32_t nameLength = std::max<std::int32_t>(characters - kCodeLength, 0);
        lines << QStringLiteral("文字数: ") + QString::number(characters);
        lines << QStringLiteral("デバイスコード: ") + reply.Characters(offset + 1, kCodeLength);
        lines << QStringLiteral("品名: ") + reply.Characters(offset + 1 + kCodeLength, nameLength);
        offset += 1 + kCodeLength + nameLength;
    }
    return lines;
}

QStringList TeibaiLines(const ReplyData& reply) {
    QStringList lines;
    std::int32_t offset = 2;
    if (!reply.Holds(offset, 1))
        return lines;
    const int clocks = reply.Byte(offset++);
    lines << QStringLiteral("クロック数: ") + QString::number(clocks);
    for (int clock = 0; clock < clocks && reply.Holds(offset, 1); ++clock) {
        const int ratios = reply.Byte(offset++);
        lines << QStringLiteral("逓倍比種類: ") + QString::number(ratios);
        for (int i = 0; i < ratios && reply.Holds(offset, 1); ++i)
            lines << QStringLiteral("逓倍比: ") + QString::number(reply.Byte(offset++));
    }
    return lines;
}

QStringList FrequencyLines(const ReplyData& reply) {
    QStringList lines;
    std::int32_t offset = 2;
    if (!reply.Holds(offset, 1))
        return lines;
    const int clocks = reply.Byte(offset++);
    lines << QStringLiteral("クロック数: ") + QString::number(clocks);
    for (int clock = 0; clock < clocks && reply.Holds(offset, 2); ++clock, offset += 4) {
        lines << QStringLiteral("最小周波数: ") +
                     EngineeringMenu::FormatHundredths(reply.BigEndian16(offset)) +
                     QStringLiteral("MHz");
        if (!reply.Holds(offset + 2, 2))
            break;
        lines << QStringLiteral("最大周波数: ") +
                     EngineeringMenu::FormatHundredths(reply.BigEndian16(offset + 2)) +
                     QStringLiteral("MHz");
    }
    return lines;
}

// Count, then the first area's addresses.
QStringList DataAreaLines(const ReplyData& reply) {
    QStringList lines;
    if (!reply.Holds(2, 1))
        return lines;
    lines << QStringLiteral("領域数: ") + QString::number(reply.Byte(2));
    if (reply.Holds(3, 4))
        lines << QStringLiteral("データ領域先頭アドレス: ") + Hex8(reply.BigEndian32(3));
    if (reply.Holds(7, 4))
        lines << QStringLiteral("データ領域最終アドレス: ") + Hex8(reply.BigEndian32(7));
    return lines;
}

// Clears the busy flag however the command ends.
class BusyScope {
  public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    bool& busy_;
};

using Inquiry = bool (TFlashWrRXCont::*)(std::uint8_t*, std::int32_t&);
using FieldLines = QStringList (*)(const ReplyData&);

// Writes "OK: what" (debug display only) or "NG: what" (always).
bool Report(LogWriter& log, bool ok, const QString& what) {
    log.WriteLog((ok ? QStringLiteral("OK: ") : QStringLiteral("NG: ")) + what, !ok);
    return ok;
}

// Sends an inquiry into a buffer of its own and, when the reply came, logs
// the OK line and the reply's fields.
void Inquire(TFlashWrRXCont& cont, LogWriter& log, Inquiry inquiry, const QString& what,
             FieldLines fields) {
    std::array<std::uint8_t, TFlashWrRXCont::kSizedReplyBytes> buffer{};
    std::int32_t length = 0;
    if (!Report(log, (cont.*inquiry)(buffer.data(), length), what))
        return;
    for (const QString& line : fields(ReplyData(buffer.data(), length)))
        log.WriteLog(line, false);
}

}  // namespace

QString EngineeringMenu::FormatHundredths(std::uint16_t hundredths) {
    const int whole = hundredths / 100;
    const QString fraction = QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    return (whole > 0 ? QString::number(whole) : QString()) + QLatin1Char('.') + fraction;
}

void EngineeringMenu::RunAlone(Step step) {
    if (busy_)
        return;
    BusyScope scope(busy_);
    (this->*step)();
}

void EngineeringMenu::MnMemReadClick(bool userBoot) {
    if (busy_)
        return;
    BusyScope scope(busy_);
    std::int32_t frameLength = 0;
    // The data read show in the receive log; the handler prints none.
    Report(
        log_,
        cont_.MemoryRead(kUserArea, kMemoryReadAddress, kMemoryReadLength, userBoot, frameLength),
        QStringLiteral("メモリリード"));
}

void EngineeringMenu::BitRateMatch() {
    cont_.CommX1().setBaudRate(kPortSpeedForMatching);
    const std::int32_t port = cont_.FlashWrConfig.Port;
    if (port >= 0 && port <= 255)
        cont_.OpenPort(static_cast<std::uint8_t>(port));
    cont_.RxClear();
    Report(log_, cont_.BitRateMatch(), QStringLiteral("ビットレート合わせ込み"));
}

void EngineeringMenu::SupportDevice() {
    Inquire(cont_, log_, &TFlashWrRXCont::SupportDeviceInquiry,
            QStringLiteral("サポートデバイス問い合わせ "), SupportDeviceLines);
}

void EngineeringMenu::DeviceSelect() {
    Report(log_, cont_.DeviceSelect(kRx231DeviceCode), QStringLiteral("デバイス選択"));
}

void EngineeringMenu::ClockInfo() {
    Inquire(
        cont_, log_, &TFlashWrRXCont::ClockModeInquiry, QStringLiteral("クロックモード問い合わせ "),
        [](const ReplyData& reply) {
            if (!reply.Holds(2, 1))
                return QStringList();
            return QStringList{QStringLiteral("クロックモード: ") + QString::number(reply.Byte(2))};
        });
}

void EngineeringMenu::SelectClockMode() {
    Report(log_, cont_.ClockModeSelect(0), QStringLiteral("クロックモード選択"));
}

void EngineeringMenu::TeibaiInfo() {
    Inquire(cont_, log_, &TFlashWrRXCont::TeibaiInquiry, QStringLiteral("逓倍比問い合わせ"),
            TeibaiLines);
}

void EngineeringMenu::FrequencyInfo() {
    Inquire(cont_, log_, &TFlashWrRXCont::FrequencyInquiry, QStringLiteral("動作周波数問い合わせ"),
            FrequencyLines);
}

void EngineeringMenu::BootAreaInfo() {
    Inquire(cont_, log_, &TFlashWrRXCont::UserBootAreaInquiry,
            QStringLiteral("ユーザブート領域情報問い合わせ"), AreaLines);
}

void EngineeringMenu::UserAreaInfo() {
    Inquire(cont_, log_, &TFlashWrRXCont::UserAreaInquiry,
            QStringLiteral("ユーザ領域情報問い合わせ ユーザ領域の個数"), AreaLines);
}

// The boot program's own erase block inquiry was never used: this item asks
// for the user area, as the one above does.
void EngineeringMenu::EraseBlockInfo() {
    Inquire(cont_, log_, &TFlashWrRXCont::UserAreaInquiry,
            QStringLiteral("消去ブロック情報問い合わせ"), AreaLines);
}

void EngineeringMenu::WriteSizeInfo() {
    Inquire(cont_, log_, &TFlashWrRXCont::WriteSizeInquiry,
            QStringLiteral("// 書き込みサイズ問い合わせ"), [](const ReplyData& reply) {
                if (!reply.Holds(2, 2))
                    return QStringList();
                return QStringList{QStringLiteral("書き込みサイズ: ") +
                                   QString::number(reply.BigEndian16(2))};
            });
}

void EngineeringMenu::DataAreaCheck() {
    Inquire(cont_, log_, &TFlashWrRXCont::DataAreaCheckInquiry,
            QStringLiteral("データ領域有無問い合わせ"), [](const ReplyData& reply) {
                if (!reply.Holds(2, 1))
                    return QStringList();
                return QStringList{reply.Byte(2) == kDataAreaPresent
                                       ? QStringLiteral("データ領域あり")
                                       : QStringLiteral("データ領域なし")};
            });
}

void EngineeringMenu::DataAreaInfo() {
    Inquire(cont_, log_, &TFlashWrRXCont::DataAreaInquiry,
            QStringLiteral("データ領域情報問い合わせ"), DataAreaLines);
}

void EngineeringMenu::SelectBitRate() {
    // EncodeNewBitRate puts in the RX231's fixed frequency and ratios; this
    // item sends the settings as they stand, so they are encoded as for a
    // CPU that takes them.
    TFlashWrConfig asSet = cont_.FlashWrConfig;
    if (asSet.fCPUType == kCpuTypeRx231)
        asSet.fCPUType = kCpuTypeRx231 + 1;
    const NewBitRateFields fields = EncodeNewBitRate(asSet);
    Report(log_,
           cont_.NewBitRateSelect(fields.rate, fields.frequency, fields.ratio1, fields.ratio2),
           QStringLiteral("新ビットレート選択"));
}

void EngineeringMenu::EraseStatusSet() {
    std::uint8_t state = 0;
    Report(log_, cont_.ProgEraseTransition(state), QStringLiteral("書き込み消去ステータス遷移"));
}

void EngineeringMenu::BootProgInfo() {
    Inquire(cont_, log_, &TFlashWrRXCont::BootStatusInquiry,
            QStringLiteral("ブートプログラムステータス問い合わせ"), [](const ReplyData& reply) {
                QStringList lines;
                if (reply.Holds(2, 1))
                    lines << QStringLiteral("ステータス: ") + BootStatusText(reply.Byte(2));
                if (reply.Holds(3, 1))
                    lines << QStringLiteral("エラー: ") + BootErrorText(reply.Byte(3));
                return lines;
            });
}

void EngineeringMenu::IdCheck() {
    TFlashWrRXCont::IdCodeBytes blank;
    blank.fill(kBlankIdCodeByte);
    Report(log_, cont_.IdCodeSend(blank), QStringLiteral("ID コードチェック"));
}

void EngineeringMenu::SelectUserBootArea() {
    Report(log_, cont_.UserBootAreaSelect(), QStringLiteral("ユーザブート領域書き込み選択"));
}

void EngineeringMenu::SelectUserArea() {
    Report(log_, cont_.UserAreaSelect(), QStringLiteral("ユーザ領域書き込み選択"));
}

void EngineeringMenu::EndProgramming() {
    Report(log_, cont_.Write256(kEndAddress, nullptr), QStringLiteral("256バイト書き込み"));
}

void EngineeringMenu::SelectErase() {
    Report(log_, cont_.EraseSelect(), QStringLiteral("消去選択"));
}

void EngineeringMenu::EndErasure() {
    Report(log_, cont_.BlockErase(kEndBlock), QStringLiteral("ブロック消去"));
}

void EngineeringMenu::UserBootSum() {
    Inquire(cont_, log_, &TFlashWrRXCont::UserBootAreaSum,
            QStringLiteral("ユーザブート領域サムチェック"), ChecksumLines);
}

void EngineeringMenu::UserAreaSum() {
    Inquire(cont_, log_, &TFlashWrRXCont::UserAreaSum, QStringLiteral("ユーザ領域サムチェック"),
            ChecksumLines);
}

void EngineeringMenu::DataAreaSum() {
    Inquire(cont_, log_, &TFlashWrRXCont::DataAreaSum, QStringLiteral("データ領域チェックサム"),
            ChecksumLines);
}

void EngineeringMenu::UserBootBlankCheck() {
    Report(log_, cont_.UserBootAreaBlankCheck(),
           QStringLiteral("ユーザブート領域ブランクチェック"));
}

void EngineeringMenu::UserAreaBlankCheck() {
    Report(log_, cont_.UserAreaBlankCheck(), QStringLiteral("ユーザ領域ブランクチェック"));
}

void EngineeringMenu::ReadLockBitStatus() {
    std::uint8_t status = 0;
    if (!Report(log_, cont_.ReadLockBitStatus(kLockBitAddress, status),
                QStringLiteral("リードロックビットステータス")))
        return;
    log_.WriteLog(QStringLiteral("ステータス: ") + QString::number(status), false);
    log_.WriteLog(
        (status & kUnlockedBit) ? QStringLiteral("アンロック状態") : QStringLiteral("ロック状態"),
        false);
}

void EngineeringMenu::ProgramLockBit() {
    Report(log_, cont_.LockBitProgram(kLockBitAddress), QStringLiteral("ロックビットプログラム"));
}

void EngineeringMenu::EnableLockBit() {
    Report(log_, cont_.LockBitEnable(), QStringLiteral("ロックビット有効"));
}

void EngineeringMenu::DisableLockBit() {
    Report(log_, cont_.LockBitDisable(), QStringLiteral("ロックビット無効"));
}

void EngineeringMenu::CommandCheck() {
    // Each step runs whatever the one before returned: the engineer reads
    // the whole walk in the log.
    static constexpr Step kSteps[] = {
        &EngineeringMenu::BitRateMatch,    &EngineeringMenu::SupportDevice,
        &EngineeringMenu::DeviceSelect,    &EngineeringMenu::ClockInfo,
        &EngineeringMenu::SelectClockMode, &EngineeringMenu::TeibaiInfo,
        &EngineeringMenu::FrequencyInfo,   &EngineeringMenu::SelectBitRate,
        &EngineeringMenu::BootAreaInfo,    &EngineeringMenu::UserAreaInfo,
        &EngineeringMenu::DataAreaCheck,   &EngineeringMenu::DataAreaInfo,
        &EngineeringMenu::EraseBlockInfo,  &EngineeringMenu::WriteSizeInfo,
        &EngineeringMenu::EraseStatusSet,
    };
    for (Step step : kSteps)
        (this->*step)();
}

}  // namespace nv7
