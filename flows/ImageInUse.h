#pragma once

#include <QString>
#include <cstdint>

#include "link/FlashWrRx1.h"

namespace nv7 {

// The image that the controller holds, and so the one an update writes: the
// result window's image line and the unit record both name it from here.
struct ImageInUse {
    QString file;     // the file's name without its folder; empty: the embedded firmware
    QString version;  // the ROM version the image carries; empty when it has none
    std::uint16_t crc = 0;

    // "embedded" or the file's name, as the record writes it.
    QString RecordName() const;
};

ImageInUse DescribeRomImage(TFlashWrRXCont& cont);

}  // namespace nv7
