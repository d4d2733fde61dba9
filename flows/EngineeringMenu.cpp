#include "flows/EngineeringMenu.h"

#include <QStringList>
#include <algorithm>
#include <array>

#include "boot/BootProtocol.h"
#include "boot/BootTexts.h"
#include "flows/HiddenMenu.h"
#include "platform/PortNames.h"

namespace nv7 {

namespace {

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
        lines << QStringLiteral("最小周波数: ") + FormatHundredths(reply.BigEndian16(offset)) +
                     QStringLiteral("MHz");
        if (!reply.Holds(offset + 2, 2))
            break;
        lines << QStringLiteral("最大周波数: ") + FormatHundredths(reply.BigEndian16(offset + 2)) +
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

using Inquiry = bool (TFlashWrRXCont::*)(std::uint8_t*, std::int32_t&);
using FieldLines = QStringList (*)(const ReplyData&);

// Writes "OK: what" (debug display only) or "NG: what" (always).
bool Report(LogWriter& log, bool ok, const QString& what) {
    log.WriteLog((ok ? QStringLiteral("OK: ") : QStringLiteral("NG: ")) + what, !ok);
    return ok;
}

// Sends an inquiry into a buffer of its own and, when the reply came, logs
// the OK line and the reply's fields.
bool Inquire(MenuSession& run, Inquiry inquiry, const QString& what, FieldLines fields) {
    std::array<std::uint8_t, TFlashWrRXCont::kSizedReplyBytes> buffer{};
    std::int32_t length = 0;
    if (!Report(run.log(), (run.cont().*inquiry)(buffer.data(), length), what))
        return false;
    for (const QString& line : fields(ReplyData(buffer.data(), length)))
        run.log().WriteLog(line, false);
    return true;
}

bool BitRateMatch(MenuSession& run) {
    run.cont().CommX1().setBaudRate(kPortSpeedForMatching);
    if (const auto port = OpenablePortNumber(run.cont().FlashWrConfig.Port))
        run.cont().OpenPort(*port);
    run.cont().RxClear();
    return Report(run.log(), run.cont().BitRateMatch(), QStringLiteral("ビットレート合わせ込み"));
}

bool SupportDevice(MenuSession& run) {
    return Inquire(run, &TFlashWrRXCont::SupportDeviceInquiry,
                   QStringLiteral("サポートデバイス問い合わせ "), SupportDeviceLines);
}

// Sends the RX231's device code whatever CPU the settings name; the awaited
// ACK still follows the settings.
bool DeviceSelect(MenuSession& run) {
    return Report(run.log(), run.cont().DeviceSelect(CpuOfType(kCpuTypeRx231).deviceCode),
                  QStringLiteral("デバイス選択"));
}

bool ClockInfo(MenuSession& run) {
    return Inquire(
        run, &TFlashWrRXCont::ClockModeInquiry, QStringLiteral("クロックモード問い合わせ "),
        [](const ReplyData& reply) {
            if (!reply.Holds(2, 1))
                return QStringList();
            return QStringList{QStringLiteral("クロックモード: ") + QString::number(reply.Byte(2))};
        });
}

bool SelectClockMode(MenuSession& run) {
    return Report(run.log(), run.cont().ClockModeSelect(0), QStringLiteral("クロックモード選択"));
}

bool TeibaiInfo(MenuSession& run) {
    return Inquire(run, &TFlashWrRXCont::TeibaiInquiry, QStringLiteral("逓倍比問い合わせ"),
                   TeibaiLines);
}

bool FrequencyInfo(MenuSession& run) {
    return Inquire(run, &TFlashWrRXCont::FrequencyInquiry, QStringLiteral("動作周波数問い合わせ"),
                   FrequencyLines);
}

bool BootAreaInfo(MenuSession& run) {
    return Inquire(run, &TFlashWrRXCont::UserBootAreaInquiry,
                   QStringLiteral("ユーザブート領域情報問い合わせ"), AreaLines);
}

bool UserAreaInfo(MenuSession& run) {
    return Inquire(run, &TFlashWrRXCont::UserAreaInquiry,
                   QStringLiteral("ユーザ領域情報問い合わせ ユーザ領域の個数"), AreaLines);
}

// The boot program's own erase block inquiry was never used: this item asks
// for the user area, as the one above does.
bool EraseBlockInfo(MenuSession& run) {
    return Inquire(run, &TFlashWrRXCont::UserAreaInquiry,
                   QStringLiteral("消去ブロック情報問い合わせ"), AreaLines);
}

bool WriteSizeInfo(MenuSession& run) {
    return Inquire(run, &TFlashWrRXCont::WriteSizeInquiry,
                   QStringLiteral("// 書き込みサイズ問い合わせ"), [](const ReplyData& reply) {
                       if (!reply.Holds(2, 2))
                           return QStringList();
                       return QStringList{QStringLiteral("書き込みサイズ: ") +
                                          QString::number(reply.BigEndian16(2))};
                   });
}

bool DataAreaCheck(MenuSession& run) {
    return Inquire(run, &TFlashWrRXCont::DataAreaCheckInquiry,
                   QStringLiteral("データ領域有無問い合わせ"), [](const ReplyData& reply) {
                       if (!reply.Holds(2, 1))
                           return QStringList();
                       return QStringList{reply.Byte(2) == kDataAreaPresent
                                              ? QStringLiteral("データ領域あり")
                                              : QStringLiteral("データ領域なし")};
                   });
}

bool DataAreaInfo(MenuSession& run) {
    return Inquire(run, &TFlashWrRXCont::DataAreaInquiry,
                   QStringLiteral("データ領域情報問い合わせ"), DataAreaLines);
}

bool SelectBitRate(MenuSession& run) {
    // The item sends the settings as they stand, whatever the CPU type.
    const NewBitRateFields fields = EncodeNewBitRate(run.cont().FlashWrConfig, std::nullopt);
    return Report(
        run.log(),
        run.cont().NewBitRateSelect(fields.rate, fields.frequency, fields.ratio1, fields.ratio2),
        QStringLiteral("新ビットレート選択"));
}

bool EraseStatusSet(MenuSession& run) {
    std::uint8_t state = 0;
    return Report(run.log(), run.cont().ProgEraseTransition(state),
                  QStringLiteral("書き込み消去ステータス遷移"));
}

bool BootProgInfo(MenuSession& run) {
    return Inquire(run, &TFlashWrRXCont::BootStatusInquiry,
                   QStringLiteral("ブートプログラムステータス問い合わせ"),
                   [](const ReplyData& reply) {
                       QStringList lines;
                       if (reply.Holds(2, 1))
                           lines << QStringLiteral("ステータス: ") + BootStatusText(reply.Byte(2));
                       if (reply.Holds(3, 1))
                           lines << QStringLiteral("エラー: ") + BootErrorText(reply.Byte(3));
                       return lines;
                   });
}

bool IdCheck(MenuSession& run) {
    TFlashWrRXCont::IdCodeBytes blank;
    blank.fill(kBlankIdCodeByte);
    return Report(run.log(), run.cont().IdCodeSend(blank), QStringLiteral("ID コードチェック"));
}

bool SelectUserBootArea(MenuSession& run) {
    return Report(run.log(), run.cont().UserBootAreaSelect(),
                  QStringLiteral("ユーザブート領域書き込み選択"));
}

bool SelectUserArea(MenuSession& run) {
    return Report(run.log(), run.cont().UserAreaSelect(), QStringLiteral("ユーザ領域書き込み選択"));
}

bool EndProgramming(MenuSession& run) {
    return Report(run.log(), run.cont().Write256(kEndAddress, nullptr),
                  QStringLiteral("256バイト書き込み"));
}

bool SelectErase(MenuSession& run) {
    return Report(run.log(), run.cont().EraseSelect(), QStringLiteral("消去選択"));
}

bool EndErasure(MenuSession& run) {
    return Report(run.log(), run.cont().BlockErase(kEndBlock), QStringLiteral("ブロック消去"));
}

bool MemoryRead(MenuSession& run) {
    std::int32_t frameLength = 0;
    // The data read show in the receive log; the handler prints none.
    return Report(run.log(),
                  run.cont().MemoryRead(kUserArea, kMemoryReadAddress, kMemoryReadLength,
                                        run.settings.userBoot, frameLength),
                  QStringLiteral("メモリリード"));
}

bool UserBootSum(MenuSession& run) {
    return Inquire(run, &TFlashWrRXCont::UserBootAreaSum,
                   QStringLiteral("ユーザブート領域サムチェック"), ChecksumLines);
}

bool UserAreaSum(MenuSession& run) {
    return Inquire(run, &TFlashWrRXCont::UserAreaSum, QStringLiteral("ユーザ領域サムチェック"),
                   ChecksumLines);
}

bool DataAreaSum(MenuSession& run) {
    return Inquire(run, &TFlashWrRXCont::DataAreaSum, QStringLiteral("データ領域チェックサム"),
                   ChecksumLines);
}

bool UserBootBlankCheck(MenuSession& run) {
    return Report(run.log(), run.cont().UserBootAreaBlankCheck(),
                  QStringLiteral("ユーザブート領域ブランクチェック"));
}

bool UserAreaBlankCheck(MenuSession& run) {
    return Report(run.log(), run.cont().UserAreaBlankCheck(),
                  QStringLiteral("ユーザ領域ブランクチェック"));
}

bool ReadLockBitStatus(MenuSession& run) {
    std::uint8_t status = 0;
    if (!Report(run.log(), run.cont().ReadLockBitStatus(kLockBitAddress, status),
                QStringLiteral("リードロックビットステータス")))
        return false;
    run.log().WriteLog(QStringLiteral("ステータス: ") + QString::number(status), false);
    run.log().WriteLog(
        (status & kUnlockedBit) ? QStringLiteral("アンロック状態") : QStringLiteral("ロック状態"),
        false);
    return true;
}

bool ProgramLockBit(MenuSession& run) {
    return Report(run.log(), run.cont().LockBitProgram(kLockBitAddress),
                  QStringLiteral("ロックビットプログラム"));
}

bool EnableLockBit(MenuSession& run) {
    return Report(run.log(), run.cont().LockBitEnable(), QStringLiteral("ロックビット有効"));
}

bool DisableLockBit(MenuSession& run) {
    return Report(run.log(), run.cont().LockBitDisable(), QStringLiteral("ロックビット無効"));
}

// Each step runs whatever the one before returned: the engineer reads the
// whole walk in the log. The result is NG when any step was.
bool CommandCheck(MenuSession& run) {
    static constexpr bool (*kSteps[])(MenuSession&) = {
        BitRateMatch,  SupportDevice, DeviceSelect,   ClockInfo,     SelectClockMode,
        TeibaiInfo,    FrequencyInfo, SelectBitRate,  BootAreaInfo,  UserAreaInfo,
        DataAreaCheck, DataAreaInfo,  EraseBlockInfo, WriteSizeInfo, EraseStatusSet,
    };
    bool ok = true;
    for (auto step : kSteps)
        ok = step(run) && ok;
    return ok;
}

// Items that have never done anything.
bool Nothing(MenuSession&) {
    return true;
}

constexpr char kNothing[] = "sends nothing, as the menu item; refused here (exit status 2)";

}  // namespace

bool SendsNothing(const MenuItem& item) {
    return item.step == Nothing;
}

const HiddenMenu& EngineeringMenuItems() {
    static const HiddenMenu menu{
        "boot",
        {{"N4", QT_TRANSLATE_NOOP("HiddenMenu", "問い合わせコマンド")},
         {"N18", QT_TRANSLATE_NOOP("HiddenMenu", "プログラム / イレーズホストコマンド")}},
        {
            {"MnBitRate", QT_TRANSLATE_NOOP("HiddenMenu", "ビットレート合わせ込み"), nullptr, false,
             "bit-rate", "open the port at 19200 bit/s and match the bit rate",
             "The first command after \"maint boot\"; it opens the port itself.", BitRateMatch,
             kOpensPort},
            {"MnSupportDevice", QT_TRANSLATE_NOOP("HiddenMenu", "サポートデバイス"), "N4", false,
             "support-device", "supported device inquiry", "Prints the devices.", SupportDevice},
            {"MnDeviceSelect", QT_TRANSLATE_NOOP("HiddenMenu", "デバイス選択"), "N4", false,
             "device-select", "select the device (the RX231's device code)", "", DeviceSelect},
            {"MnClockInfo", QT_TRANSLATE_NOOP("HiddenMenu", "クロックモード問い合わせ"), "N4",
             false, "clock-mode-info", "clock mode inquiry", "Prints the clock mode.", ClockInfo},
            {"MnSelectClockMode", QT_TRANSLATE_NOOP("HiddenMenu", "クロックモード選択"), "N4",
             false, "clock-mode-select", "select clock mode 0", "", SelectClockMode},
            {"MnTeibaiInfo", QT_TRANSLATE_NOOP("HiddenMenu", "逓倍比問い合わせ"), "N4", false,
             "ratio-info", "multiplication ratio inquiry", "Prints the ratios.", TeibaiInfo},
            {"MnGetClockInfo", QT_TRANSLATE_NOOP("HiddenMenu", "動作周波数問い合わせ"), "N4", false,
             "frequency-info", "operating frequency inquiry", "Prints the frequency ranges.",
             FrequencyInfo},
            {"MnBootAreaInfo", QT_TRANSLATE_NOOP("HiddenMenu", "ブートモード領域情報問い合わせ"),
             "N4", false, "boot-area-info", "user boot area inquiry", "Prints the areas.",
             BootAreaInfo},
            {"MnUserAreaInfo", QT_TRANSLATE_NOOP("HiddenMenu", "ユーザ領域情報問い合わせ"), "N4",
             false, "user-area-info", "user area inquiry", "Prints the areas.", UserAreaInfo},
            {"MnEraseBlockInfo", QT_TRANSLATE_NOOP("HiddenMenu", "消去ブロック情報問い合わせ"),
             "N4", false, "erase-block-info", "erase block inquiry", "Prints the blocks.",
             EraseBlockInfo},
            {"MnWriteSizeinfo", QT_TRANSLATE_NOOP("HiddenMenu", "書き込みサイズ問い合わせ"), "N4",
             false, "write-size-info", "programming size inquiry", "Prints the size.",
             WriteSizeInfo},
            {"MnDataAreaChk", QT_TRANSLATE_NOOP("HiddenMenu", "データ領域有無問い合わせ"), "N4",
             false, "data-area-check", "data area presence inquiry",
             "Prints whether there is a data area.", DataAreaCheck},
            {"MnDataAreaInfo", QT_TRANSLATE_NOOP("HiddenMenu", "データ領域情報問い合わせ"), "N4",
             false, "data-area-info", "data area inquiry", "Prints the data area.", DataAreaInfo},
            {"MnSelectBitRate", QT_TRANSLATE_NOOP("HiddenMenu", "新ビットレート選択"), "N4", false,
             "select-bit-rate", "select the new bit rate (--boot-speed)",
             "Sends --boot-speed (default 19200) with the settings' frequency and ratios; after\n"
             "it, the port runs at that rate: later runs give it as --speed.",
             SelectBitRate, kTakesBootSpeed},
            {"MnEraseStatusSet", QT_TRANSLATE_NOOP("HiddenMenu", "書き込み消去ステータス遷移"),
             "N4", false, "erase-status", "go to the programming/erasure state", "",
             EraseStatusSet},
            {"MnBootProgInfo",
             QT_TRANSLATE_NOOP("HiddenMenu", "ブートプログラムステータス問い合わせ"), "N4", false,
             "boot-program-status", "boot program status inquiry",
             "Prints the status and error bytes.", BootProgInfo},
            {"MnRX210_IDCheck", QT_TRANSLATE_NOOP("HiddenMenu", "ID コードチェック"), nullptr,
             false, "id-check", "send the blank ID code (sixteen 0xFF)",
             "The item \"ＩＤチェック\" runs the same handler.", IdCheck},
            {"MnSelUserBootArea", QT_TRANSLATE_NOOP("HiddenMenu", "ユーザブート領域書き込み選択"),
             "N18", false, "select-user-boot-area", "select the user boot area for programming", "",
             SelectUserBootArea},
            {"MnSelUSerArea", QT_TRANSLATE_NOOP("HiddenMenu", "ユーザ領域書き込み選択"), "N18",
             false, "select-user-area", "select the user area for programming", "", SelectUserArea},
            {"MnWrite256Bytes", QT_TRANSLATE_NOOP("HiddenMenu", "256バイト書き込み"), "N18", false,
             "write-256", "end programming (256-byte write to 0xFFFFFFFF)", "", EndProgramming},
            {"MnSelErase", QT_TRANSLATE_NOOP("HiddenMenu", "消去選択"), "N18", false,
             "select-erase", "select erasure", "", SelectErase},
            {"MnBlockErase", QT_TRANSLATE_NOOP("HiddenMenu", "ブロック消去"), "N18", false,
             "block-erase", "end erasure (block 0xFF)", "", EndErasure},
            {"MnMemRead", QT_TRANSLATE_NOOP("HiddenMenu", "メモリリード"), "N18", false,
             "memory-read", "read 256 bytes of the user area at 0xFFFA0000",
             "The data show in the receive lines (--debug); the user-boot flag is on, as in the\n"
             "window.",
             MemoryRead},
            {"MnUserBootSumCheck", QT_TRANSLATE_NOOP("HiddenMenu", "ユーザブート領域サムチェック"),
             "N18", false, "user-boot-sum", "user boot area checksum", "Prints the checksum.",
             UserBootSum},
            {"MnUserAreaSumCheck", QT_TRANSLATE_NOOP("HiddenMenu", "ユーザ領域サムチェック"), "N18",
             false, "user-area-sum", "user area checksum", "Prints the checksum.", UserAreaSum},
            {"MnDataSumCheck", QT_TRANSLATE_NOOP("HiddenMenu", "データ領域チェックサム"), "N18",
             false, "data-area-sum", "data area checksum", "Prints the checksum.", DataAreaSum},
            {"MnUserBootBlankCheck",
             QT_TRANSLATE_NOOP("HiddenMenu", "ユーザブート領域ブランクチェック"), "N18", false,
             "user-boot-blank", "user boot area blank check", "", UserBootBlankCheck},
            {"MnUserAreaBlankCheck", QT_TRANSLATE_NOOP("HiddenMenu", "ユーザ領域ブランクチェック"),
             "N18", false, "user-area-blank", "user area blank check", "", UserAreaBlankCheck},
            {"MnReadLockBitStatus", QT_TRANSLATE_NOOP("HiddenMenu", "リードロックビットステータス"),
             "N18", false, "lock-bit-status", "read the lock bit status", "Prints the lock bit.",
             ReadLockBitStatus},
            {"MnProgLockBit", QT_TRANSLATE_NOOP("HiddenMenu", "ロックビットプログラム"), "N18",
             false, "lock-bit-program", "program the lock bit", "", ProgramLockBit},
            {"MnEnLockBit", QT_TRANSLATE_NOOP("HiddenMenu", "ロックビット有効"), "N18", false,
             "lock-bit-enable", "enable the lock bits", "", EnableLockBit},
            {"MnDisaLockBit", QT_TRANSLATE_NOOP("HiddenMenu", "ロックビット無効"), "N18", false,
             "lock-bit-disable", "disable the lock bits", "", DisableLockBit},
            {"MnReadSts", QT_TRANSLATE_NOOP("HiddenMenu", "ステータスリード"), nullptr, true,
             "read-status", kNothing, "", Nothing},
            {"MnVer1", QT_TRANSLATE_NOOP("HiddenMenu", "バージョン情報"), nullptr, false, "version",
             kNothing, "", Nothing},
            {"MnErase", QT_TRANSLATE_NOOP("HiddenMenu", "全イレーズ"), nullptr, true, "erase-all",
             kNothing, "", Nothing},
            {"MnClrSts", QT_TRANSLATE_NOOP("HiddenMenu", "ステータスクリア"), nullptr, false,
             "clear-status", kNothing, "", Nothing},
            // The second item of the ID code check; the command line names it once.
            {"MnIDCheck", QT_TRANSLATE_NOOP("HiddenMenu", "ＩＤチェック"), nullptr, false, nullptr,
             nullptr, nullptr, IdCheck},
            {"MnSetProgMode", QT_TRANSLATE_NOOP("HiddenMenu", "プログラムモードへ移行"), nullptr,
             true, "prog-mode", kNothing, "", Nothing},
            {"MnSetReStart", QT_TRANSLATE_NOOP("HiddenMenu", "リスタート"), nullptr, false,
             "restart", kNothing, "", Nothing},
            {"MnCRC1", QT_TRANSLATE_NOOP("HiddenMenu", "CRC計算"), nullptr, true, "crc", kNothing,
             "", Nothing},
            {"MnCmdCheck", QT_TRANSLATE_NOOP("HiddenMenu", "コマンドチェック"), nullptr, false,
             "command-check", "the fifteen set-up and inquiry steps in turn",
             "From the bit rate matching (it opens the port itself) to the ID code check, each\n"
             "step whatever the one before returned; the new bit rate from --boot-speed.",
             CommandCheck, kOpensPort | kTakesBootSpeed},
        },
        true,
        true,
    };
    return menu;
}

QString FormatHundredths(std::uint16_t hundredths) {
    const int whole = hundredths / 100;
    const QString fraction = QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    return (whole > 0 ? QString::number(whole) : QString()) + QLatin1Char('.') + fraction;
}

}  // namespace nv7
