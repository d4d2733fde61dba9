#pragma once

#include <array>
#include <cstdint>

#include "flows/UpdateUi.h"
#include "link/FlashWrRx1.h"

namespace nv7 {

// The two main-window operations behind the settings menu's items: the
// power reference and the factory restore (also run by the update). The
// items themselves are the steps of SettingsMenuItems().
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

  private:
    TFlashWrRXCont& cont_;
    LogWriter& log_;
};

}  // namespace nv7
