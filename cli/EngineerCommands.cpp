// nv7update-cli maint and boot: the items of the hidden settings menu and of
// the hidden engineering menu, each running the menu's own handler.
#include "cli/EngineerCommands.h"

#include <QCommandLineParser>
#include <algorithm>
#include <functional>
#include <utility>
#include <variant>
#include <vector>

#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/ConsoleServices.h"
#include "cli/ExitCodes.h"
#include "cli/LinkSession.h"
#include "cli/RunLog.h"
#include "flows/EngineeringMenu.h"
#include "flows/Maintenance.h"
#include "platform/PortNames.h"

namespace nv7cli {

namespace {

// The window's WriteLog, remembering what the handler wrote: the handlers
// return nothing, and their result shows only in those lines.
class HandlerLog final : public nv7::LogWriter {
  public:
    explicit HandlerLog(nv7::TFlashWrRXCont& cont) : cont_(cont) {}
    void WriteLog(const QString& text, bool force) override {
        written_ << text;
        cont_.AddLog(text, force);
    }
    QStringList take() { return std::exchange(written_, {}); }

  private:
    nv7::TFlashWrRXCont& cont_;
    QStringList written_;
};

struct Handlers {
    nv7::Maintenance& maintenance;
    nv7::EngineeringMenu& engineering;
    bool scanMode;
};

// How the window's operator reads a handler's lines as OK or NG.
enum class Verdict {
    ResultLine,  // its line ends with " : OK"
    RomVersion,  // the version line was written
    NoNgLine,    // no line starts with "NG: "
    Always,      // the item reports nothing that could fail
};

struct SubCommand {
    const char* name;
    const char* caption;  // the menu item
    const char* summary;
    const char* detail;  // what it sends and prints
    std::function<void(Handlers&)> run;
    Verdict verdict;
};

using M = nv7::Maintenance;
using E = nv7::EngineeringMenu;

std::function<void(Handlers&)> maint(void (M::*handler)()) {
    return [handler](Handlers& h) { (h.maintenance.*handler)(); };
}
std::function<void(Handlers&)> boot(void (E::*handler)()) {
    return [handler](Handlers& h) { (h.engineering.*handler)(); };
}

const std::vector<SubCommand>& maintCommands() {
    static const std::vector<SubCommand> commands = {
        {"open", "Open", "open the port at 19200 bit/s",
         "Prints \"Open COM<n> : OK\" or \" : NG\". Every maint run starts with it.",
         maint(&M::Open1Click), Verdict::ResultLine},
        {"close", "Clsoe", "close the port", "Prints \"Clse COM Port\".", maint(&M::Clsoe1Click),
         Verdict::Always},
        {"rom", "Romバージョン取得", "read the R/W's ROM version",
         "Prints \"ROM Verision : \" and the version; nothing when the R/W does not answer "
         "(exit status 1 then).",
         maint(&M::Rom1Click), Verdict::RomVersion},
        {"boot", "Bootモードへ", "switch the R/W to its boot program (program mode)",
         "Sends the program-mode code of the access settings, never shown, and prints\n"
         "\"SetProgMode :  : OK\" (OK also when the R/W refused). The R/W stays in boot\n"
         "mode until it is switched off and on: run the boot commands next.",
         maint(&M::Boot1Click), Verdict::ResultLine},
        {"power", "パワー値の取得", "read the transmit power and store the reference value",
         "Switches the transmitter on, reads POWER and REF POWER (shown with --debug), keeps\n"
         "the reference within 200..300 (250 otherwise), stores it in the EEPROM and prints\n"
         "\"Set PowerRef : OK\" or \" : NG\". The transmitter stays on.",
         maint(&M::MnGetPowerClick), Verdict::ResultLine},
        {"init", "初期化", "initialise the R/W's EEPROM",
         "Prints \"TxInitEEPROM : OK\" or \" : NG\".", maint(&M::MnInitClick), Verdict::ResultLine},
        {"init-data", "工場出荷時設定取得", "read and show the factory initial data",
         "Prints \"EEPROM_FACTALLDATA : OK\" and the 124 bytes in hexadecimal, or \" : NG\".",
         maint(&M::MngetInitDataClick), Verdict::ResultLine},
        {"fact-init", "工場出荷時設定", "re-initialise the EEPROM, keeping the saved data",
         "Reads the factory and the saved data, initialises the EEPROM (with the scan-mode\n"
         "byte under --scan-mode), writes both back, reads them back for checking and\n"
         "prints \" : OK\" or \" : NG\".",
         [](Handlers& h) { h.maintenance.mnSetFactInitClick(h.scanMode); }, Verdict::ResultLine},
    };
    return commands;
}

const std::vector<SubCommand>& bootCommands() {
    static const std::vector<SubCommand> commands = {
        {"bit-rate", "ビットレート合わせ込み",
         "open the port at 19200 bit/s and match the bit rate",
         "The first command after \"maint boot\"; it opens the port itself.",
         boot(&E::MnBitRateClick), Verdict::NoNgLine},
        {"support-device", "サポートデバイス", "supported device inquiry", "Prints the devices.",
         boot(&E::MnSupportDeviceClick), Verdict::NoNgLine},
        {"device-select", "デバイス選択", "select the device (the RX231's device code)", "",
         boot(&E::MnDeviceSelectClick), Verdict::NoNgLine},
        {"clock-mode-info", "クロックモード問い合わせ", "clock mode inquiry",
         "Prints the clock mode.", boot(&E::MnClockInfoClick), Verdict::NoNgLine},
        {"clock-mode-select", "クロックモード選択", "select clock mode 0", "",
         boot(&E::MnSelectClockModeClick), Verdict::NoNgLine},
        {"ratio-info", "逓倍比問い合わせ", "multiplication ratio inquiry", "Prints the ratios.",
         boot(&E::MnTeibaiInfoClick), Verdict::NoNgLine},
        {"frequency-info", "動作周波数問い合わせ", "operating frequency inquiry",
         "Prints the frequency ranges.", boot(&E::MnGetClockInfoClick), Verdict::NoNgLine},
        {"boot-area-info", "ブートモード領域情報問い合わせ", "user boot area inquiry",
         "Prints the areas.", boot(&E::MnBootAreaInfoClick), Verdict::NoNgLine},
        {"user-area-info", "ユーザ領域情報問い合わせ", "user area inquiry", "Prints the areas.",
         boot(&E::MnUserAreaInfoClick), Verdict::NoNgLine},
        {"erase-block-info", "消去ブロック情報問い合わせ", "erase block inquiry",
         "Prints the blocks.", boot(&E::MnEraseBlockInfoClick), Verdict::NoNgLine},
        {"write-size-info", "書き込みサイズ問い合わせ", "programming size inquiry",
         "Prints the size.", boot(&E::MnWriteSizeinfoClick), Verdict::NoNgLine},
        {"data-area-check", "データ領域有無問い合わせ", "data area presence inquiry",
         "Prints whether there is a data area.", boot(&E::MnDataAreaChkClick), Verdict::NoNgLine},
        {"data-area-info", "データ領域情報問い合わせ", "data area inquiry", "Prints the data area.",
         boot(&E::MnDataAreaInfoClick), Verdict::NoNgLine},
        {"select-bit-rate", "新ビットレート選択", "select the new bit rate (--boot-speed)",
         "Sends --boot-speed (default 19200) with the settings' frequency and ratios; after\n"
         "it, the port runs at that rate: later runs give it as --speed.",
         boot(&E::MnSelectBitRateClick), Verdict::NoNgLine},
        {"erase-status", "書き込み消去ステータス遷移", "go to the programming/erasure state", "",
         boot(&E::MnEraseStatusSetClick), Verdict::NoNgLine},
        {"boot-program-status", "ブートプログラムステータス問い合わせ",
         "boot program status inquiry", "Prints the status and error bytes.",
         boot(&E::MnBootProgInfoClick), Verdict::NoNgLine},
        {"id-check", "ID コードチェック", "send the blank ID code (sixteen 0xFF)",
         "The item \"ＩＤチェック\" runs the same handler.", boot(&E::MnRX210_IDCheckClick),
         Verdict::NoNgLine},
        {"select-user-boot-area", "ユーザブート領域書き込み選択",
         "select the user boot area for programming", "", boot(&E::MnSelUserBootAreaClick),
         Verdict::NoNgLine},
        {"select-user-area", "ユーザ領域書き込み選択", "select the user area for programming", "",
         boot(&E::MnSelUSerAreaClick), Verdict::NoNgLine},
        {"write-256", "256バイト書き込み", "end programming (256-byte write to 0xFFFFFFFF)", "",
         boot(&E::MnWrite256BytesClick), Verdict::NoNgLine},
        {"select-erase", "消去選択", "select erasure", "", boot(&E::MnSelEraseClick),
         Verdict::NoNgLine},
        {"block-erase", "ブロック消去", "end erasure (block 0xFF)", "", boot(&E::MnBlockEraseClick),
         Verdict::NoNgLine},
        {"memory-read", "メモリリード", "read 256 bytes of the user area at 0xFFFA0000",
         "The data show in the receive lines (--debug); the user-boot flag is on, as in the\n"
         "window.",
         [](Handlers& h) { h.engineering.MnMemReadClick(true); }, Verdict::NoNgLine},
        {"user-boot-sum", "ユーザブート領域サムチェック", "user boot area checksum",
         "Prints the checksum.", boot(&E::MnUserBootSumCheckClick), Verdict::NoNgLine},
        {"user-area-sum", "ユーザ領域サムチェック", "user area checksum", "Prints the checksum.",
         boot(&E::MnUserAreaSumCheckClick), Verdict::NoNgLine},
        {"data-area-sum", "データ領域チェックサム", "data area checksum", "Prints the checksum.",
         boot(&E::MnDataSumCheckClick), Verdict::NoNgLine},
        {"user-boot-blank", "ユーザブート領域ブランクチェック", "user boot area blank check", "",
         boot(&E::MnUserBootBlankCheckClick), Verdict::NoNgLine},
        {"user-area-blank", "ユーザ領域ブランクチェック", "user area blank check", "",
         boot(&E::MnUserAreaBlankCheckClick), Verdict::NoNgLine},
        {"lock-bit-status", "リードロックビットステータス", "read the lock bit status",
         "Prints the lock bit.", boot(&E::MnReadLockBitStatusClick), Verdict::NoNgLine},
        {"lock-bit-program", "ロックビットプログラム", "program the lock bit", "",
         boot(&E::MnProgLockBitClick), Verdict::NoNgLine},
        {"lock-bit-enable", "ロックビット有効", "enable the lock bits", "",
         boot(&E::MnEnLockBitClick), Verdict::NoNgLine},
        {"lock-bit-disable", "ロックビット無効", "disable the lock bits", "",
         boot(&E::MnDisaLockBitClick), Verdict::NoNgLine},
        {"read-status", "ステータスリード", "does nothing, as the menu item", "",
         boot(&E::MnReadStsClick), Verdict::Always},
        {"version", "バージョン情報", "does nothing, as the menu item", "", boot(&E::MnVer1Click),
         Verdict::Always},
        {"erase-all", "全イレーズ", "does nothing, as the menu item", "", boot(&E::MnEraseClick),
         Verdict::Always},
        {"clear-status", "ステータスクリア", "does nothing, as the menu item", "",
         boot(&E::MnClrStsClick), Verdict::Always},
        {"prog-mode", "プログラムモードへ移行", "does nothing, as the menu item", "",
         boot(&E::MnSetProgModeClick), Verdict::Always},
        {"restart", "リスタート", "does nothing, as the menu item", "", boot(&E::MnSetReStartClick),
         Verdict::Always},
        {"crc", "CRC計算", "does nothing, as the menu item", "", boot(&E::MnCRC1Click),
         Verdict::Always},
        {"command-check", "コマンドチェック", "the fifteen set-up and inquiry steps in turn",
         "From the bit rate matching (it opens the port itself) to the ID code check, each\n"
         "step whatever the one before returned; the new bit rate from --boot-speed.",
         boot(&E::MnCmdCheckClick), Verdict::NoNgLine},
    };
    return commands;
}

bool judge(Verdict verdict, const QStringList& lines) {
    switch (verdict) {
        case Verdict::ResultLine:
            return std::any_of(lines.begin(), lines.end(),
                               [](const QString& line) { return line.endsWith(" : OK"); });
        case Verdict::RomVersion:
            return std::any_of(lines.begin(), lines.end(), [](const QString& line) {
                return line.startsWith("ROM Verision : ");
            });
        case Verdict::NoNgLine:
            return std::none_of(lines.begin(), lines.end(),
                                [](const QString& line) { return line.startsWith("NG: "); });
        case Verdict::Always:
            return true;
    }
    return false;
}

struct Menu {
    const char* command;  // "maint" or "boot"
    const char* usage;
    const std::vector<SubCommand>& items;
    bool boot;
};

Menu menuOf(EngineerMenu which);

const char kMaintUsage[] =
    "usage: nv7update-cli maint --port COM<n> [--cpu rx231|rx630|rx63t] [--scan-mode]\n"
    "                           [--debug] [--log FILE] COMMAND [COMMAND ...]\n"
    "       nv7update-cli maint [COMMAND] --help\n"
    "Runs items of the hidden settings menu on the R/W, in the order given, as the\n"
    "window does: the same handlers and the same log lines. Every run first opens\n"
    "the port as the item \"Open\" does (at 19200 bit/s); a COMMAND \"open\" given\n"
    "first takes its place.\n"
    "\n"
    "  --port COM<n>  the port, as NV7UPDATE_PORTS or the system numbers it\n"
    "  --cpu NAME     the R/W's microcontroller: rx231 (default), rx630 or rx63t\n"
    "  --scan-mode    fact-init: initialise with the scan-mode byte\n"
    "  --debug        show the debug, transmit and receive lines of the log\n"
    "  --log FILE     at the end, also after NG, save the log lines as the window's\n"
    "                 \"ログを保存...\" does; a save that fails makes the exit status 1\n"
    "\n"
    "To walk the boot program by hand: \"maint boot\" switches the R/W to it, then\n"
    "\"nv7update-cli boot ...\" runs the engineering menu's commands; see\n"
    "'nv7update-cli boot --help'.\n"
    "Exit status: 0 every COMMAND OK, 1 one NG (the run stops there), 2 usage error,\n"
    "malformed NV7UPDATE_PORTS or no such port.";

const char kBootUsage[] =
    "usage: nv7update-cli boot --port COM<n> [--speed BPS] [--boot-speed BPS]\n"
    "                          [--cpu rx231|rx630|rx63t] [--debug] [--log FILE]\n"
    "                          COMMAND [COMMAND ...]\n"
    "       nv7update-cli boot [COMMAND] --help\n"
    "Runs items of the hidden engineering menu, each one boot-mode command, in the\n"
    "order given, with the menu's handlers and lines; the OK and data lines show as\n"
    "in the window with its debug display on. Nothing retries or resets the boot\n"
    "program: it stays in the state the last command left, also between runs.\n"
    "\n"
    "  --port COM<n>  the port, as NV7UPDATE_PORTS or the system numbers it\n"
    "  --speed BPS    the port speed the boot program runs at now: 19200 (default)\n"
    "                 until a select-bit-rate, then the rate it selected; not used\n"
    "                 when the first COMMAND is bit-rate or command-check, which open\n"
    "                 the port at 19200 themselves\n"
    "  --boot-speed BPS  select-bit-rate and command-check: the new bit rate, 9600,\n"
    "                 19200 (default), 38400, 57600 or 115200\n"
    "  --cpu NAME     the R/W's microcontroller: rx231 (default), rx630 or rx63t\n"
    "  --debug        also show the transmit and receive lines (memory-read's data)\n"
    "  --log FILE     at the end, also after NG, save the log lines as the window's\n"
    "                 \"ログを保存...\" does; a save that fails makes the exit status 1\n"
    "\n"
    "The order an engineer uses, one run or several (the R/W stays in boot mode):\n"
    "  nv7update-cli maint --port COM9 boot\n"
    "  nv7update-cli boot --port COM9 bit-rate support-device device-select\n"
    "  nv7update-cli boot --port COM9 --boot-speed 38400 select-bit-rate\n"
    "  nv7update-cli boot --port COM9 --speed 38400 erase-status id-check user-area-sum\n"
    "Switch the R/W off and on to leave boot mode.\n"
    "Exit status: 0 every COMMAND OK, 1 one NG (the run stops there), 2 usage error,\n"
    "malformed NV7UPDATE_PORTS or no such port.";

QString listing(const Menu& menu) {
    QString text = QString::fromUtf8(menu.usage) + QStringLiteral("\n\ncommands:\n");
    for (const SubCommand& item : menu.items) {
        text += QStringLiteral("  %1 %2\n")
                    .arg(QString::fromUtf8(item.name), -22)
                    .arg(QString::fromUtf8(item.summary));
    }
    text += QStringLiteral("\n'nv7update-cli %1 COMMAND --help' describes one command.")
                .arg(QLatin1String(menu.command));
    return text;
}

QString description(const Menu& menu, const SubCommand& item) {
    QString text = QStringLiteral("usage: nv7update-cli %1 --port COM<n> [options] %2\n")
                       .arg(QLatin1String(menu.command), QLatin1String(item.name));
    text += QStringLiteral("The menu item \"%1\": %2.\n")
                .arg(QString::fromUtf8(item.caption), QString::fromUtf8(item.summary));
    if (*item.detail)
        text += QString::fromUtf8(item.detail) + QLatin1Char('\n');
    text += QStringLiteral("'nv7update-cli %1 --help' lists the options.")
                .arg(QLatin1String(menu.command));
    return text;
}

const SubCommand* findItem(const Menu& menu, const QString& name) {
    for (const SubCommand& item : menu.items) {
        if (name == QLatin1String(item.name))
            return &item;
    }
    return nullptr;
}

bool anyNamed(const std::vector<const SubCommand*>& items,
              std::initializer_list<const char*> wanted) {
    return std::any_of(items.begin(), items.end(), [&](const SubCommand* item) {
        return std::any_of(wanted.begin(), wanted.end(),
                           [&](const char* name) { return qstrcmp(item->name, name) == 0; });
    });
}

std::variant<MenuRequest, int> parseMenu(const Menu& menu, const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("COM<n>"));
    const QCommandLineOption cpu(QStringLiteral("cpu"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption debug(QStringLiteral("debug"), QString());
    const QCommandLineOption log(QStringLiteral("log"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption scanMode(QStringLiteral("scan-mode"), QString());
    const QCommandLineOption speed(QStringLiteral("speed"), QString(), QStringLiteral("BPS"));
    const QCommandLineOption bootSpeed(QStringLiteral("boot-speed"), QString(),
                                       QStringLiteral("BPS"));
    parser.addOptions({help, port, cpu, debug, log});
    if (menu.boot)
        parser.addOptions({speed, bootSpeed});
    else
        parser.addOption(scanMode);
    const QString error =
        parseOptions(parser, QLatin1String(menu.command), arguments, {}, /*positionals=*/true);
    if (!error.isEmpty())
        return usageError(error, menu.usage);

    MenuRequest options;
    std::vector<const SubCommand*> items;
    for (const QString& name : parser.positionalArguments()) {
        const SubCommand* item = findItem(menu, name);
        if (!item)
            return usageError(
                QStringLiteral("unknown %1 command '%2'").arg(QLatin1String(menu.command), name),
                menu.usage);
        items.push_back(item);
        options.commands << name;
    }
    if (parser.isSet(help)) {
        if (items.empty())
            printLine(listing(menu));
        for (const SubCommand* item : items)
            printLine(description(menu, *item));
        return kExitOk;
    }
    if (items.empty())
        return usageError(QStringLiteral("a COMMAND is required"), menu.usage);
    const auto number = portNumberOption(parser.value(port));
    if (!number)
        return usageError(QStringLiteral("--port COM<n> is required (n from 1 to 255)"),
                          menu.usage);
    options.port = *number;
    if (parser.isSet(cpu)) {
        const auto type = cpuOption(parser.value(cpu));
        if (!type)
            return usageError(QStringLiteral("--cpu must be rx231, rx630 or rx63t"), menu.usage);
        options.cpuType = *type;
    }
    options.debug = parser.isSet(debug);
    options.log = parser.value(log);
    if (parser.isSet(log) && options.log.isEmpty())
        return usageError(QStringLiteral("--log needs a file name"), menu.usage);
    if (menu.boot) {
        if (parser.isSet(speed)) {
            const auto bps = bootSpeedOption(parser.value(speed));
            if (!bps)
                return usageError(
                    QStringLiteral("--speed must be 9600, 19200, 38400, 57600 or 115200"),
                    menu.usage);
            options.speed = *bps;
        }
        if (parser.isSet(bootSpeed)) {
            const auto bps = bootSpeedOption(parser.value(bootSpeed));
            if (!bps)
                return usageError(
                    QStringLiteral("--boot-speed must be 9600, 19200, 38400, 57600 or 115200"),
                    menu.usage);
            if (!anyNamed(items, {"select-bit-rate", "command-check"}))
                return usageError(QStringLiteral("--boot-speed belongs to select-bit-rate and "
                                                 "command-check"),
                                  menu.usage);
            options.bootSpeed = *bps;
        }
    } else {
        options.scanMode = parser.isSet(scanMode);
        if (options.scanMode && !anyNamed(items, {"fact-init"}))
            return usageError(QStringLiteral("--scan-mode belongs to fact-init"), menu.usage);
    }
    return options;
}

// Opens the port as the first item of the menu would find it: maint with the
// item "Open", boot at the speed the boot program runs at, unless the first
// command opens it itself.
bool openFirst(const Menu& menu, const MenuRequest& request, nv7::TFlashWrRXCont& cont,
               Handlers& handlers, HandlerLog& log) {
    const QString& first = request.commands.front();
    if (!menu.boot) {
        if (first == QLatin1String("open"))
            return true;
        handlers.maintenance.Open1Click();
        return judge(Verdict::ResultLine, log.take());
    }
    if (first == QLatin1String("bit-rate") || first == QLatin1String("command-check"))
        return true;
    cont.CommX1().setBaudRate(request.speed);
    const bool opened = cont.OpenPort(static_cast<std::uint8_t>(request.port));
    cont.RxClear();
    return opened;
}

int runMenu(EngineerMenu which, const QStringList& arguments) {
    const auto parsed = parseMenuArguments(which, arguments);
    if (const int* status = std::get_if<int>(&parsed))
        return *status;
    const MenuRequest& request = std::get<MenuRequest>(parsed);
    if (const int status = portsVariableError())
        return status;
    const QString portName = nv7::PortNameOf(request.port);
    if (!rowOfPort(presentPortRows(), portName)) {
        printError(QStringLiteral("nv7update-cli: %1: no such serial port").arg(portName));
        return kExitUsageError;
    }
    LinkSession session(request.debug);
    session.SetCpuType(request.cpuType);
    const int status = runMenuItems(which, request, session.cont());
    session.cont().ClosePort();
    if (request.log.isEmpty())
        return status;
    return saveRunLog(request.log, portName, session.console().loggedLines(), status);
}

Menu menuOf(EngineerMenu which) {
    if (which == EngineerMenu::Boot)
        return Menu{"boot", kBootUsage, bootCommands(), true};
    return Menu{"maint", kMaintUsage, maintCommands(), false};
}

}  // namespace

std::variant<MenuRequest, int> parseMenuArguments(EngineerMenu which,
                                                  const QStringList& arguments) {
    return parseMenu(menuOf(which), arguments);
}

int runMenuItems(EngineerMenu which, const MenuRequest& request, nv7::TFlashWrRXCont& cont) {
    const Menu menu = menuOf(which);
    cont.FlashWrConfig.Port = request.port;
    // As the settings dialog would have set it for the new bit rate.
    cont.FlashWrConfig.BPSspeed = request.bootSpeed;
    // The engineering menu's lines are written for the debug display.
    if (menu.boot)
        cont.fDispDebugInfo = true;
    HandlerLog log(cont);
    nv7::Maintenance maintenance(cont, log);
    nv7::EngineeringMenu engineering(cont, log);
    Handlers handlers{maintenance, engineering, request.scanMode};
    if (request.commands.isEmpty() || !openFirst(menu, request, cont, handlers, log))
        return kExitFailed;
    for (const QString& name : request.commands) {
        const SubCommand* item = findItem(menu, name);
        if (!item)
            return kExitUsageError;
        item->run(handlers);
        if (!judge(item->verdict, log.take())) {
            printError(
                QStringLiteral("nv7update-cli: %1 %2: NG").arg(QLatin1String(menu.command), name));
            return kExitFailed;
        }
    }
    return kExitOk;
}

int runMaintCommand(const QStringList& arguments) {
    return runMenu(EngineerMenu::Maint, arguments);
}

int runBootCommand(const QStringList& arguments) {
    return runMenu(EngineerMenu::Boot, arguments);
}

}  // namespace nv7cli
