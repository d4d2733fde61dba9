#pragma once

#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace nv7 {

// A speed of the host link between the PC and the R/W.
struct LinkSpeed {
    std::int32_t bitsPerSecond;
    const char* caption;      // the port dialog's item
    std::uint8_t optionBits;  // bits 7 and 6 of the R/W's option byte
    int onePortProbe;         // place in a search of one port (and the repeat mode's polls)
    int allPortsProbe;        // place in a search over every port
};

// In the port dialog's order: the row's index is the dialog's.
inline constexpr std::array kLinkSpeeds{
    LinkSpeed{9600, "9600bps", 0x40, 3, 0},
    LinkSpeed{19200, "19.2kbps", 0x00, 0, 1},
    LinkSpeed{38400, "38.4kbps", 0x80, 2, 2},
    LinkSpeed{115200, "115.2kbps", 0xC0, 1, 3},
};

// A bit rate of the boot mode (the new bit rate selection), which a PC port
// and the boot program can both run.
struct BootBitRate {
    std::int32_t bitsPerSecond;
    const char* caption;  // the settings dialog's R/W speed item, as the design spells it
};

// In the settings dialog's order: the row's index is BpsMode.
inline constexpr std::array kBootBitRates{
    BootBitRate{9600, "9600bps"},     BootBitRate{19200, "19.2kbps"},
    BootBitRate{38400, "38.4kbps"},   BootBitRate{57600, "56.7kbps"},
    BootBitRate{115200, "115.2kbps"},
};

// The row of a speed, or of a dialog index; nullptr for none.
const LinkSpeed* FindLinkSpeed(std::int32_t bitsPerSecond);
const LinkSpeed* LinkSpeedOfIndex(int index);
// The port dialog's index of a speed; -1 for none.
int LinkSpeedIndexOf(std::int32_t bitsPerSecond);
const BootBitRate* FindBootBitRate(std::int32_t bitsPerSecond);

enum class SpeedSearch { OnePort, AllPorts };
// The speeds a search tries on each port, in its order.
std::vector<std::int32_t> ProbeOrder(SpeedSearch search);

// The dialogs' items, in their order.
QStringList LinkSpeedCaptions();
QStringList BootBitRateCaptions();

// The speeds of each table, in its order.
std::vector<std::int32_t> LinkSpeedValues();
std::vector<std::int32_t> BootBitRateValues();
// Speeds as a sentence in the order given: lastSeparator before the last
// one, and defaultSpeed, when among them, marked: "9600, 19200 (default),
// 38400 or 115200".
QString SpeedSentence(const std::vector<std::int32_t>& speeds, const QString& lastSeparator,
                      std::int32_t defaultSpeed = 0);
// The speeds as a sentence: "9600, 19200, 38400 or 115200".
QString LinkSpeedList();
QString BootBitRateList();

}  // namespace nv7
