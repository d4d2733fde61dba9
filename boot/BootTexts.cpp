// The boot program's status and error texts, and the number formats of the
// boot-mode log lines.
#include "boot/BootTexts.h"

#include <QLocale>

namespace nv7 {

namespace {

struct CodeText {
    std::uint8_t code;
    const char* text;
};

// Status codes of reply 0x5F.
constexpr CodeText kStatusTexts[] = {
    {0x11, "デバイス選択待ち"},
    {0x12, "クロックモード選択待ち"},
    {0x13, "ビットレート選択待ち"},
    {0x1F, "書き込み消去ホストコマンド待ち状態への遷移待ち（ビットレート選択完了）"},
    {0x31, "ユーザ領域の消去中/ユーザブート領域の消去中"},
    {0x3F, "書き込み消去ホストコマンド待ち"},
    {0x4F, "書き込みデータ受信待ち"},
    {0x5F, "消去ブロック指定待ち"},
};

// Error codes shared by reply 0x5F and the error responses.
constexpr CodeText kErrorTexts[] = {
    {0x00, "エラーなし"},
    {0x11, "サムチェックエラー"},
    {0x21, "デバイスコード不一致エラー"},
    {0x22, "クロックモード不一致エラー"},
    {0x24, "ビットレート選択不可エラー"},
    {0x25, "入力周波数エラー"},
    {0x26, "逓倍比エラー"},
    {0x27, "動作周波数エラー"},
    {0x29, "ブロック番号エラー"},
    {0x2A, "アドレスエラー"},
    {0x2B, "データ長エラー"},
    {0x51, "消去エラー"},
    {0x52, "未消去エラー"},
    {0x53, "書き込みエラー"},
    {0x54, "選択処理エラー"},
    {0x80, "コマンドエラー"},
    {0xFF, "ビットレート合わせ込み確認エラー"},
};

constexpr const char* kUnknownCodeText = "????";

template <std::size_t N>
QString lookUp(const CodeText (&table)[N], std::uint8_t code) {
    for (const CodeText& entry : table) {
        if (entry.code == code)
            return QString::fromUtf8(entry.text);
    }
    return QString::fromUtf8(kUnknownCodeText);
}

}  // namespace

QString BootStatusText(std::uint8_t status) {
    return lookUp(kStatusTexts, status);
}

QString BootErrorText(std::uint8_t error) {
    return lookUp(kErrorTexts, error);
}

QString FormatGroupedTwoDecimals(double value) {
    QLocale locale = QLocale::c();
    // The C locale leaves out its ',' group separator unless asked.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(value, 'f', 2);
}

QString HexDigits(std::uint32_t value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

}  // namespace nv7
