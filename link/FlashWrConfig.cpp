#include "link/FlashWrConfig.h"

#include "link/CpuTable.h"

namespace nv7 {

namespace {

// The device codes of the older CPU types, which the CPU table has no row for.
constexpr DeviceCodeBytes kCode7n05{'7', 'n', '0', '5'};
constexpr DeviceCodeBytes kCode7805{'7', '8', '0', '5'};

// RomStart by ROM-size code, the index of the settings dialog's size list.
constexpr std::uint32_t kRomStartBySize[] = {
    0xFFFF0000,  //  0 "4K"
    0xFFFF0000,  //  1 "8K"
    0xFFFF0000,  //  2 "12K"
    0xFFFF0000,  //  3 "16K"
    0xFFFF0000,  //  4 "24K"
    0xFFFF8000,  //  5 "32K"
    0xFFFF4000,  //  6 "48K"
    0xFFFF0000,  //  7 "64K"
    0xFFFE8000,  //  8 "96K"
    0xFFFE0000,  //  9 "128K"
    0xFFFF0000,  // 10 "192K"
    0xFFFC0000,  // 11 "256K"
    0xFFFF0000,  // 12 "320K"
    0xFFFA0000,  // 13 "384K"
    0xFFF80000,  // 14 "512K"
    0xFFF40000,  // 15 "768K"
    0xFFF00000,  // 16 "1M"
    0xFFE80000,  // 17 "1.5M"
    0xFFE00000,  // 18 "2M"
};

}  // namespace

std::uint32_t RomStartForSizeCode(std::int32_t romSizeCode) {
    constexpr std::int32_t count = sizeof(kRomStartBySize) / sizeof(kRomStartBySize[0]);
    if (romSizeCode < 0 || romSizeCode >= count)
        return 0xFFFF0000;
    return kRomStartBySize[romSizeCode];
}

void SyncSettings(TFlashWrConfig& to, const TFlashWrConfig& from, SettingsPart part) {
    switch (part) {
        case SettingsPart::Whole:
            to = from;
            break;
        case SettingsPart::NewBitRate:
            to.BPSspeed = from.BPSspeed;
            to.freq = from.freq;
            to.teibai1 = from.teibai1;
            to.teibai2 = from.teibai2;
            break;
        case SettingsPart::CpuType:
            to.fCPUType = from.fCPUType;
            break;
        case SettingsPart::Port:
            to.Port = from.Port;
            break;
    }
}

void SetCpuRomSize(RomWindow& window, std::int32_t cpuType, std::int32_t romSizeCode) {
    window.CrcEnd = kCrcEnd;
    bool setsWindow = true;
    if (const HostCpu* cpu = FindCpuByType(cpuType)) {
        window.DeviceCode = cpu->deviceCode;
    } else {
        // The types the settings dialog no longer offers.
        switch (cpuType) {
            case 2:
            case 4:
                break;  // device code left as it was
            case 3:
                window.DeviceCode = kCode7805;
                break;
            default:  // 0, 1 and anything else
                window.DeviceCode = kCode7n05;
                setsWindow = false;
                break;
        }
    }
    if (setsWindow) {
        window.RomStart = RomStartForSizeCode(romSizeCode);
        window.RomEnd = 0xFFFFFFFF;
    }
}

}  // namespace nv7
