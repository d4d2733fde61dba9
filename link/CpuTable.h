#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

#include "link/FlashWrConfig.h"

namespace nv7 {

// The ratios a boot program takes in place of the settings' in the new bit
// rate selection, which then sends no frequency.
struct FixedRatios {
    std::uint8_t ratio1;
    std::uint8_t ratio2;
};

// One microcontroller the R/W can carry, as the host sees it in boot mode:
// every fact that depends on the settings' CPU type lives in its row.
struct HostCpu {
    std::int32_t type;             // fCPUType
    const char* name;              // "rx231": --cpu of the command line
    const char* productName;       // "RX231": the settings dialog's item, the unit record
    DeviceCodeBytes deviceCode;    // sent in the device selection (0x10)
    std::uint8_t deviceSelectAck;  // ACK of the device selection
    std::uint8_t idCodeAck;        // ACK of the ID code (0x60)
    std::uint8_t transitionDone;   // answer to 0x40 when no ID code is wanted
    bool clockModeSteps;           // the clock mode inquiry and selection follow the device's
    bool eraseByAddress;           // 0x59 with 2 KiB blocks, else 0x58 with block numbers
    std::optional<FixedRatios> fixedRatios;  // nothing: the settings' frequency and ratios
    int dialogIndex;                         // the item of the settings dialog's list
};

// In the command line's order of names; the default first.
inline constexpr std::array kHostCpus{
    HostCpu{kCpuTypeRx231,
            "rx231",
            "RX231",
            {'8', 'a', '0', '2'},
            0x46,
            0x06,
            0x06,
            false,
            true,
            FixedRatios{2, 1},
            2},
    HostCpu{
        6, "rx630", "RX630", {'7', '5', '0', '5'}, 0x06, 0x26, 0x26, true, false, std::nullopt, 0},
    HostCpu{
        7, "rx63t", "RX63T", {'7', 'n', '0', '5'}, 0x06, 0x26, 0x26, true, false, std::nullopt, 1},
};

// The row of a type, a command-line name (in any case) or a dialog item;
// nullptr for none.
const HostCpu* FindCpuByType(std::int32_t type);
const HostCpu* FindCpuByName(const QString& name);
const HostCpu* FindCpuByDialogIndex(int index);

// The row a type runs with: its own, or the default's for a type without
// one, as the settings dialog shows such a type.
const HostCpu& CpuOfType(std::int32_t type);

// The command line's names joined: "rx231|rx630|rx63t" with separator "|",
// or "rx231, rx630 or rx63t" with ", " and last " or ". defaultMark follows
// the default's name.
QString CpuNameList(const QString& separator, const QString& lastSeparator,
                    const QString& defaultMark = QString());

// The settings dialog's items, by their index.
QStringList CpuDialogItems();

// The boot set-up of a CPU with fixed ratios sends those; they become the
// settings' ratios, so the log and the engineering steps show what went out.
void TakeFixedRatios(TFlashWrConfig& config);

}  // namespace nv7
