// The engineering menu against the device model's boot program, as an
// engineer walks it: the command check from reset, then single items.
#include <gtest/gtest.h>

#include <memory>

#include "flows/EngineeringMenu.h"
#include "flows/HiddenMenu.h"
#include "sim/model/DeviceModel.h"
#include "support/FakeServices.h"
#include "support/SimLinkPort.h"

namespace {

using nv7::MenuSession;
using nv7sim::Cpu;

// The window's log: one memo for the controller's lines and the handlers',
// a line shown when forced or with the debug display on.
class WindowLog : public nv7::LogWriter {
  public:
    WindowLog(nv7test::RecordingMemo& memo, const bool& debugDisplay)
        : memo_(memo), debugDisplay_(debugDisplay) {}
    void WriteLog(const QString& text, bool force) override {
        if (force || debugDisplay_)
            memo_.appendLine(text);
    }

  private:
    nv7test::RecordingMemo& memo_;
    const bool& debugDisplay_;
};

// A R/W powered up with its boot-mode pin set: the microcontroller's own
// boot program answers on the line.
class BootProgramOnTheLine {
  public:
    BootProgramOnTheLine(Cpu cpu, bool debugDisplay) {
        nv7sim::DeviceConfig config;
        config.cpu = cpu;
        config.bootModePin = true;
        device = std::make_unique<nv7sim::DeviceModel>(config);
        auto simPort = std::make_unique<nv7test::SimLinkPort>(*device, clock);
        pump = std::make_unique<nv7test::SimLinkPump>(*simPort, clock);
        nv7::TFlashWrConfig record;
        record.fCPUType = cpu == Cpu::RX231 ? 5 : 7;
        nv7::LinkServices services;
        services.port = std::move(simPort);
        services.pump = pump.get();
        services.accessSettings = nv7test::demoAccessSettings;
        cont = std::make_unique<nv7::TFlashWrRXCont>(&display, &memo, record, std::move(services));
        cont->fDispDebugInfo = debugDisplay;
        cont->fDispTxInfo = cont->fDispRecInfo = false;
        log = std::make_unique<WindowLog>(memo, cont->fDispDebugInfo);
        menu = std::make_unique<MenuSession>(nv7::EngineeringMenuItems(), *cont, *log);
    }

    nv7::SimulatedClock clock{100'000};
    nv7::ScopedProcessClock scopedClock{clock};
    std::unique_ptr<nv7sim::DeviceModel> device;
    std::unique_ptr<nv7test::SimLinkPump> pump;
    nv7test::RecordingMemo memo;
    nv7test::RecordingDisplay display;
    std::unique_ptr<nv7::TFlashWrRXCont> cont;
    std::unique_ptr<WindowLog> log;
    std::unique_ptr<MenuSession> menu;
};

QStringList userAreaLines(const char* ok) {
    return {QString::fromUtf8(ok), "領域数: 1", "1--------------------------",
            "領域先頭アドレス: 0xFFFC0000", "領域最終アドレス: 0xFFFFFFFF"};
}

// What the model's boot programs answer to the inquiries that do not depend
// on the state the walk has reached.
QStringList inquiryLines(Cpu cpu) {
    const bool rx231 = cpu == Cpu::RX231;
    QStringList lines{"OK: 逓倍比問い合わせ", "クロック数: 2"};
    for (int clock = 0; clock < 2; ++clock)
        lines << "逓倍比種類: 4"
              << "逓倍比: 1"
              << "逓倍比: 2"
              << "逓倍比: 4"
              << "逓倍比: 8";
    lines << "OK: 動作周波数問い合わせ"
          << "クロック数: 2";
    lines << (rx231 ? "最小周波数: 1.00MHz" : "最小周波数: 8.00MHz")
          << (rx231 ? "最大周波数: 54.00MHz" : "最大周波数: 100.00MHz")
          << (rx231 ? "最小周波数: 1.00MHz" : "最小周波数: 8.00MHz")
          << (rx231 ? "最大周波数: 32.00MHz" : "最大周波数: 50.00MHz");
    return lines;
}

QStringList areaLines(Cpu cpu) {
    QStringList lines{"OK: ユーザブート領域情報問い合わせ", "領域数: 1",
                      "1--------------------------", "領域先頭アドレス: 0xFFFFC000",
                      "領域最終アドレス: 0xFFFFFFFF"};
    lines << userAreaLines("OK: ユーザ領域情報問い合わせ ユーザ領域の個数");
    // The RX23x boot program answers 0x1D, which the tool reads as no data area.
    lines << "OK: データ領域有無問い合わせ"
          << (cpu == Cpu::RX231 ? "データ領域なし" : "データ領域あり");
    lines << "OK: データ領域情報問い合わせ"
          << "領域数: 1"
          << "データ領域先頭アドレス: 0x00100000"
          << (cpu == Cpu::RX231 ? "データ領域最終アドレス: 0x00101FFF"
                                : "データ領域最終アドレス: 0x00107FFF");
    lines << userAreaLines("OK: 消去ブロック情報問い合わせ");
    lines << "OK: // 書き込みサイズ問い合わせ"
          << "書き込みサイズ: 256";
    return lines;
}

TEST(EngineeringWalk, CommandCheckBringsAnRx231ToItsCommandState) {
    BootProgramOnTheLine rw(Cpu::RX231, true);
    rw.menu->Run("MnCmdCheck");

    QStringList expected{"OK: ビットレート合わせ込み",
                         "OK: サポートデバイス問い合わせ ",
                         "デバイス数: 1",
                         "文字数: 9",
                         "デバイスコード: 8a02",
                         "品名: RX231",
                         "OK: デバイス選択",
                         "OK: クロックモード問い合わせ ",
                         "クロックモード: 0",
                         "OK: クロックモード選択"};
    expected << inquiryLines(Cpu::RX231);
    expected << "OK: 新ビットレート選択";
    expected << areaLines(Cpu::RX231);
    expected << "OK: 書き込み消去ステータス遷移";
    EXPECT_EQ(rw.memo.lines, expected);
    EXPECT_EQ(rw.device->bootStatus(), std::optional<std::uint8_t>(0x3F));

    // From the command state the single items work on the flash, here
    // erased but for one zero byte at its start.
    rw.device->loadFlash({0x00});
    rw.memo.lines.clear();
    rw.menu->Run("MnBootProgInfo");
    rw.menu->Run("MnUserAreaBlankCheck");
    rw.menu->Run("MnUserAreaSumCheck");  // 0xFF * 0x40000 less the zero byte
    rw.menu->Run("MnReadLockBitStatus");
    rw.menu->Run("MnProgLockBit");
    rw.menu->Run("MnReadLockBitStatus");
    // 0xFFFA0000 lies below this R/W's 256 KiB: an address error, and no
    // 0x52 reply within the time limit.
    rw.menu->settings.userBoot = false;
    rw.menu->Run("MnMemRead");
    EXPECT_EQ(rw.memo.lines,
              (QStringList{"OK: ブートプログラムステータス問い合わせ",
                           "ステータス: 書き込み消去ホストコマンド待ち", "エラー: エラーなし",
                           "エラーコード: 52", "NG: ユーザ領域ブランクチェック",
                           "OK: ユーザ領域サムチェック", "サムチェック: 0x03FBFF01",
                           "OK: リードロックビットステータス", "ステータス: 64", "アンロック状態",
                           "OK: ロックビットプログラム", "OK: リードロックビットステータス",
                           "ステータス: 0", "ロック状態", "NG: メモリリード"}));
    EXPECT_TRUE(rw.device->flashLocked(0xFFFEFFFF));
}

TEST(EngineeringWalk, CommandCheckGoesOnAfterTheRx63TRefusesTheRx231Code) {
    BootProgramOnTheLine rw(Cpu::RX63T, true);
    rw.menu->Run("MnCmdCheck");

    // The device code mismatch (0x21) leaves the boot program waiting for a
    // device, so every later selection is refused (0x54); the inquiries answer.
    QStringList expected{"OK: ビットレート合わせ込み",
                         "OK: サポートデバイス問い合わせ ",
                         "デバイス数: 1",
                         "文字数: 9",
                         "デバイスコード: 7n05",
                         "品名: RX63T",
                         "エラーコード: 21",
                         "NG: デバイス選択",
                         "OK: クロックモード問い合わせ ",
                         "クロックモード: 0",
                         "エラーコード: 54",
                         "NG: クロックモード選択"};
    expected << inquiryLines(Cpu::RX63T);
    expected << "エラーコード: 54"
             << "NG: 新ビットレート選択";
    expected << areaLines(Cpu::RX63T);
    expected << "NG: 書き込み消去ステータス遷移";
    EXPECT_EQ(rw.memo.lines, expected);

    rw.memo.lines.clear();
    rw.menu->Run("MnBootProgInfo");
    EXPECT_EQ(rw.memo.lines,
              (QStringList{"OK: ブートプログラムステータス問い合わせ",
                           "ステータス: デバイス選択待ち", "エラー: 選択処理エラー"}));
}

TEST(EngineeringWalk, WithTheDebugDisplayOffOnlyTheNgLinesShow) {
    BootProgramOnTheLine rw(Cpu::RX63T, false);
    rw.menu->Run("MnCmdCheck");
    EXPECT_EQ(rw.memo.lines,
              (QStringList{"NG: デバイス選択", "NG: クロックモード選択", "NG: 新ビットレート選択",
                           "NG: 書き込み消去ステータス遷移"}));
}

}  // namespace
