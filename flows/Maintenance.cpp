/*
 * Carries out the settings menu's maintenance commands on the controller and reports each result.
 * The sequences that need several exchanges with the R/W are in Maintenance and stop at the first
 * call that fails. The step functions below call them, or the controller directly, write the log
 * lines and return the result. The table at the end ties these steps to object names, captions and
 * commands, and MenuSession::Run calls them through it.
 */
#include "flows/Maintenance.h"

#include <algorithm>

#include "flows/HiddenMenu.h"
#include "platform/PortNames.h"

namespace nv7 {

namespace {

constexpr std::uint8_t kAreaFactory = 254;
constexpr std::uint8_t kAreaAll = 255;
constexpr std::uint8_t kStartWord = 1;

// Where the saved data goes back: area, first byte, word count.
struct SavedPart {
    std::uint8_t area;
    int firstByte;
    std::uint8_t words;
};
constexpr SavedPart kSavedParts[] = {{0, 0, 20}, {1, 40, 10}, {2, 60, 8}, {3, 76, 24}};

// Bytes the initialisation owns; everything else keeps its saved value.
bool ownedByInitialisation(int offset) {
    // Measured in bytes from the start of the whole image, not of an area. Of area 3's part, which
    // starts at byte 76, only the first word, bytes 76 and 77, keeps its saved value.
    return offset == 50 || offset == 51 || offset == 62 || offset == 63 || offset >= 78;
}

}  // namespace

bool Maintenance::SetPowerRef() {
    if (!cont_.TxOnOff(1))
        return false;
    const std::uint8_t query[] = {0x84, 0x00};
    std::int32_t length = 15;
    std::uint8_t reply[16] = {};
    if (!cont_.PassThroughCmd(0x4F, query, sizeof query, length, reply))
        return false;
    // Both values arrive low byte first: 0x2C in reply[5] and 0x01 in reply[6] make 0x012C, a
    // reference of 300.
    const unsigned power = reply[3] | (reply[4] << 8);
    unsigned ref = reply[5] | (reply[6] << 8);
    log_.WriteLog(QStringLiteral("POWER       : %1").arg(power), false);
    log_.WriteLog(QStringLiteral("REF POWER   : %1").arg(ref), false);
    // Both limits are accepted: 200 and 300 are kept, while 199 and 301 become 250. The log line
    // above shows the value as read, not the replacement.
    if (ref < 200 || ref > 300)
        ref = 250;
    // Stored in the same byte order as it was read: 250 goes out as 0xFA, 0x00.
    const std::uint8_t word[] = {static_cast<std::uint8_t>(ref & 0xFF),
                                 static_cast<std::uint8_t>(ref >> 8)};
    return cont_.EepromRdWrCmd(kAreaAll, 0x29, 8, word, 1);
}

bool Maintenance::RestoreFactoryData(bool scanMode) {
    EepromImage factory{}, saved{}, check{};
    // Both images must be in memory before the initialisation, because the later steps rebuild the
    // EEPROM from them. A failed read returns before this function has changed the EEPROM.
    if (!cont_.EepromRead(kAreaFactory, kStartWord, factory.data(), kEepromWords))
        return false;
    if (!cont_.EepromRead(kAreaAll, kStartWord, saved.data(), kEepromWords))
        return false;
    if (!cont_.EepromInitCmd(true, scanMode))
        return false;
    // Fetches what the initialisation has just set, as the source of the bytes it owns.
    if (!cont_.EepromRead(kAreaFactory, kStartWord, check.data(), kEepromWords))
        return false;
    // Both images take over these bytes, so writing them back does not undo the initialisation,
    // and the comparisons at the end expect the new values too.
    for (int i = 0; i < kEepromBytes; ++i) {
        if (ownedByInitialisation(i))
            factory[i] = saved[i] = check[i];
    }
    // The factory image goes first and the saved parts after it: at the end area 254 must read
    // back as the factory image and area 255 as the saved one. In the other order this write would
    // come on top of the saved data.
    if (!cont_.EepromWrite(kAreaAll, kStartWord, factory.data(), kEepromWords))
        return false;
    for (const SavedPart& part : kSavedParts) {
        if (!cont_.EepromWrite(part.area, kStartWord, saved.data() + part.firstByte, part.words)) {
            return false;
        }
    }
    if (!cont_.EepromRead(kAreaFactory, kStartWord, check.data(), kEepromWords))
        return false;
    // Compares all 124 bytes, so a single differing byte makes the restore fail.
    if (check != factory)
        return false;
    if (!cont_.EepromRead(kAreaAll, kStartWord, check.data(), kEepromWords))
        return false;
    return check == saved;
}

namespace {

QString okNg(bool ok) {
    return ok ? QStringLiteral(" : OK") : QStringLiteral(" : NG");
}

bool Open(MenuSession& run) {
    TFlashWrRXCont& cont = run.cont();
    cont.CommX1().setBaudRate(19200);
    // Without a usable port number OpenPort is not called, but the result line is still written,
    // as NG.
    const auto port = OpenablePortNumber(cont.FlashWrConfig.Port);
    const bool ok = port && cont.OpenPort(*port);
    cont.RxClear();
    run.log().WriteLog(QStringLiteral("Open ") + cont.CurrentPortName() + okNg(ok), true);
    return ok;
}

bool Close(MenuSession& run) {
    run.cont().ClosePort();
    run.log().WriteLog(QStringLiteral("Clse COM Port"), true);
    return true;
}

// Without an answer nothing is written with force: the query's own time-out
// line tells it.
bool RomVersion(MenuSession& run) {
    if (!run.cont().GetRomVersion(false))
        return false;
    run.log().WriteLog(QStringLiteral("ROM Verision : ") + ShownText(run.cont().RomVersion.data()),
                       true);
    return true;
}

// SetProgMode reports success whether or not the R/W switched, so the line
// ends " : OK" and the command line's "maint boot" exits 0 also when the R/W
// refused: the window shows the same.
bool ProgramMode(MenuSession& run) {
    const bool ok = run.cont().SetProgMode();
    run.log().WriteLog(QStringLiteral("SetProgMode : ") + okNg(ok), true);
    return ok;
}

bool PowerReference(MenuSession& run) {
    const bool ok = Maintenance(run.cont(), run.log()).SetPowerRef();
    run.log().WriteLog(QStringLiteral("Set PowerRef") + okNg(ok), true);
    return ok;
}

bool InitialiseEeprom(MenuSession& run) {
    // The plain initialisation always passes false for the scan mode; only the factory restore
    // takes it from the session's settings.
    const bool ok = run.cont().EepromInitCmd(true, false);
    run.log().WriteLog(QStringLiteral("TxInitEEPROM") + okNg(ok), true);
    return ok;
}

bool FactoryData(MenuSession& run) {
    Maintenance::EepromImage data{};
    const bool ok =
        run.cont().EepromRead(kAreaFactory, kStartWord, data.data(), Maintenance::kEepromWords);
    run.log().WriteLog(QStringLiteral("EEPROM_FACTALLDATA") + okNg(ok), true);
    // The dump follows only a successful read, since after a failure the array need not hold the
    // R/W's data.
    if (ok)
        run.log().WriteLog(TFlashWrRXCont::ByteDump(QString(), data.data(), data.size()), true);
    return ok;
}

bool FactoryRestore(MenuSession& run) {
    const bool ok = Maintenance(run.cont(), run.log()).RestoreFactoryData(run.settings.scanMode);
    // This line has no text before the result: it reads just " : OK" or " : NG".
    run.log().WriteLog(okNg(ok), true);
    return ok;
}

}  // namespace

const HiddenMenu& SettingsMenuItems() {
    // Built on the first call and kept until the program ends, so the references that sessions
    // hold and the item pointers the lookups return stay valid. The object names are lookup keys
    // and must match what callers pass, letter for letter, "Clsoe1" included. QT_TRANSLATE_NOOP
    // only marks a caption and stores the Japanese text; translating it is left to the code that
    // shows it. The false that closes the list is oneAtATime, so a session on this menu does not
    // turn items away while another runs.
    static const HiddenMenu menu{
        "maint",
        {{"OpenClose1", "Open/Close"}},
        {
            {"Open1", "Open", "OpenClose1", false, "open", "open the port at 19200 bit/s",
             "Prints \"Open COM<n> : OK\" or \" : NG\". Every maint run starts with it.", Open,
             kOpensPort},
            {"Clsoe1", "Clsoe", "OpenClose1", false, "close", "close the port",
             "Prints \"Clse COM Port\".", Close},
            {"Rom1", QT_TRANSLATE_NOOP("HiddenMenu", "Romバージョン取得"), nullptr, false, "rom",
             "read the R/W's ROM version",
             "Prints \"ROM Verision : \" and the version; nothing when the R/W does not answer "
             "(exit status 1 then).",
             RomVersion},
            {"Boot1", QT_TRANSLATE_NOOP("HiddenMenu", "Bootモードへ"), nullptr, false, "boot",
             "switch the R/W to its boot program (program mode)",
             "Sends the program-mode code of the access settings, never shown, and prints\n"
             "\"SetProgMode :  : OK\" (OK also when the R/W refused). The R/W stays in boot\n"
             "mode until it is switched off and on: run the boot commands next.",
             ProgramMode},
            {"MnInit", QT_TRANSLATE_NOOP("HiddenMenu", "初期化"), nullptr, false, "init",
             "initialise the R/W's EEPROM", "Prints \"TxInitEEPROM : OK\" or \" : NG\".",
             InitialiseEeprom},
            {"MngetInitData", QT_TRANSLATE_NOOP("HiddenMenu", "工場出荷時設定取得"), nullptr, false,
             "init-data", "read and show the factory initial data",
             "Prints \"EEPROM_FACTALLDATA : OK\" and the 124 bytes in hexadecimal, or \" : NG\".",
             FactoryData},
            {"mnSetFactInit", QT_TRANSLATE_NOOP("HiddenMenu", "工場出荷時設定"), nullptr, false,
             "fact-init", "re-initialise the EEPROM, keeping the saved data",
             "Reads the factory and the saved data, initialises the EEPROM (with the scan-mode\n"
             "byte under --scan-mode), writes both back, reads them back for checking and\n"
             "prints \" : OK\" or \" : NG\".",
             FactoryRestore, kTakesScanMode},
            {"MnGetPower", QT_TRANSLATE_NOOP("HiddenMenu", "パワー値の取得"), nullptr, false,
             "power", "read the transmit power and store the reference value",
             "Switches the transmitter on, reads POWER and REF POWER (shown with --debug), keeps\n"
             "the reference within 200..300 (250 otherwise), stores it in the EEPROM and prints\n"
             "\"Set PowerRef : OK\" or \" : NG\". The transmitter stays on.",
             PowerReference},
        },
        false,
    };
    return menu;
}

}  // namespace nv7
