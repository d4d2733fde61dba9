#pragma once

#include <array>
#include <cstdint>

#include "flows/UpdateUi.h"
#include "link/FlashWrRx1.h"

namespace nv7 {

// The R/W maintenance commands of the hidden settings menu. They need only
// the controller and the log, so the window and the command line share them.
class Maintenance {
  public:
    static constexpr int kEepromWords = 62;  // from start word 1
    static constexpr int kEepromBytes = 2 * kEepromWords;
    using EepromImage = std::array<std::uint8_t, kEepromBytes>;

    Maintenance(TFlashWrRXCont& cont, LogWriter& log) : cont_(cont), log_(log) {}

    // Reads the transmit power, keeps the reference value within 200..300
    // (250 otherwise) and stores it in the EEPROM. The transmitter stays on.
    bool SetPowerRef();
    // Re-initialises the EEPROM, keeps the saved data but for the bytes the
    // initialisation owns, writes both back and reads them back for checking.
    bool RestoreFactoryData(bool scanMode);

    // The menu handlers; each logs its one result line.
    void Open1Click();
    void Clsoe1Click();
    void Rom1Click();
    void Boot1Click();
    void MnGetPowerClick();
    void MnInitClick();
    void MngetInitDataClick();
    void mnSetFactInitClick(bool scanMode);

  private:
    static QString okNg(bool ok) { return ok ? QStringLiteral(" : OK") : QStringLiteral(" : NG"); }

    TFlashWrRXCont& cont_;
    LogWriter& log_;
};

}  // namespace nv7
