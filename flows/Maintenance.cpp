#include "flows/Maintenance.h"

#include <algorithm>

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
    const unsigned power = reply[3] | (reply[4] << 8);
    unsigned ref = reply[5] | (reply[6] << 8);
    log_.WriteLog(QStringLiteral("POWER       : %1").arg(power), false);
    log_.WriteLog(QStringLiteral("REF POWER   : %1").arg(ref), false);
    if (ref < 200 || ref > 300)
        ref = 250;
    const std::uint8_t word[] = {static_cast<std::uint8_t>(ref & 0xFF),
                                 static_cast<std::uint8_t>(ref >> 8)};
    return cont_.EepromRdWrCmd(kAreaAll, 0x29, 8, word, 1);
}

bool Maintenance::RestoreFactoryData(bool scanMode) {
    EepromImage factory{}, saved{}, check{};
    if (!cont_.EepromRead(kAreaFactory, kStartWord, factory.data(), kEepromWords))
        return false;
    if (!cont_.EepromRead(kAreaAll, kStartWord, saved.data(), kEepromWords))
        return false;
    if (!cont_.EepromInitCmd(true, scanMode))
        return false;
    if (!cont_.EepromRead(kAreaFactory, kStartWord, check.data(), kEepromWords))
        return false;
    for (int i = 0; i < kEepromBytes; ++i) {
        if (ownedByInitialisation(i))
            factory[i] = saved[i] = check[i];
    }
    if (!cont_.EepromWrite(kAreaAll, kStartWord, factory.data(), kEepromWords))
        return false;
    for (const SavedPart& part : kSavedParts) {
        if (!cont_.EepromWrite(part.area, kStartWord, saved.data() + part.firstByte, part.words)) {
            return false;
        }
    }
    if (!cont_.EepromRead(kAreaFactory, kStartWord, check.data(), kEepromWords))
        return false;
    if (check != factory)
        return false;
    if (!cont_.EepromRead(kAreaAll, kStartWord, check.data(), kEepromWords))
        return false;
    return check == saved;
}

void Maintenance::Open1Click() {
    cont_.CommX1().setBaudRate(19200);
    const std::int32_t port = cont_.FlashWrConfig.Port;
    const bool ok = port >= 0 && port <= 255 && cont_.OpenPort(static_cast<std::uint8_t>(port));
    cont_.RxClear();
    log_.WriteLog(QStringLiteral("Open ") + cont_.CommX1().portName() + okNg(ok), true);
}

void Maintenance::Clsoe1Click() {
    cont_.ClosePort();
    log_.WriteLog(QStringLiteral("Clse COM Port"), true);
}

void Maintenance::Rom1Click() {
    if (cont_.GetRomVersion(false)) {
        log_.WriteLog(QStringLiteral("ROM Verision : ") + ShownText(cont_.RomVersion.data()), true);
    }
}

void Maintenance::Boot1Click() {
    log_.WriteLog(QStringLiteral("SetProgMode : ") + okNg(cont_.SetProgMode()), true);
}

void Maintenance::MnGetPowerClick() {
    log_.WriteLog(QStringLiteral("Set PowerRef") + okNg(SetPowerRef()), true);
}

void Maintenance::MnInitClick() {
    log_.WriteLog(QStringLiteral("TxInitEEPROM") + okNg(cont_.EepromInitCmd(true, false)), true);
}

void Maintenance::MngetInitDataClick() {
    EepromImage data{};
    const bool ok = cont_.EepromRead(kAreaFactory, kStartWord, data.data(), kEepromWords);
    log_.WriteLog(QStringLiteral("EEPROM_FACTALLDATA") + okNg(ok), true);
    if (ok)
        log_.WriteLog(TFlashWrRXCont::ByteDump(QString(), data.data(), data.size()), true);
}

void Maintenance::mnSetFactInitClick(bool scanMode) {
    log_.WriteLog(okNg(RestoreFactoryData(scanMode)), true);
}

}  // namespace nv7
