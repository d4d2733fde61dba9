#include "link/FlashWrRx1.h"

namespace nv7 {

void TFlashWrRXCont::InitRomImage() {
    RomImage.setSize(static_cast<std::size_t>(RomEnd - RomStart) + 1);
    RomImage.seek(0);
    RomDataLoaded = false;
    RomImage.fill(0xFF);
    RomImage.seek(0);
}

}  // namespace nv7
