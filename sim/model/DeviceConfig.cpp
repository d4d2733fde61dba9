#include "sim/model/DeviceConfig.h"

namespace nv7sim {

const char* modeName(Mode mode) {
    switch (mode) {
        case Mode::Firmware:
            return "firmware";
        case Mode::BootProgram:
            return "boot program";
        case Mode::UserBootProgram:
            return "user boot program";
    }
    return "?";
}

std::uint8_t speedBitsOf(std::uint32_t bitsPerSecond) {
    switch (bitsPerSecond) {
        case 9600:
            return 0x40;
        case 38400:
            return 0x80;
        case 115200:
            return 0xC0;
        default:
            return 0x00;
    }
}

std::uint32_t speedOfBits(std::uint8_t option) {
    static const std::uint32_t kSpeeds[4] = {19200, 9600, 38400, 115200};
    return kSpeeds[option >> 6];
}

}  // namespace nv7sim
