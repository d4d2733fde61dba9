// The hidden settings and engineering menus, built from the flows' tables:
// each item runs its step on the controller the window owns, logging through
// the window's WriteLog.
#include "app/SDIMAIN.h"

namespace nv7 {

// The steps pump messages while they wait; the busy scope holds back a close
// meanwhile, so the controller outlives the step.
void TRXProgAppForm::RunHiddenMenuItem(HiddenMenuKind kind, const MenuItem& item) {
    MenuSession* session =
        kind == HiddenMenuKind::Settings ? settingsItems_.get() : engineeringItems_.get();
    if (!session)
        return;
    BusyScope busy(*this);
    session->settings.scanMode = fInitScanMode != 0;
    session->settings.userBoot = UserBootMode != 0;
    if (kind == HiddenMenuKind::Engineering)
        FollowNewBitRateSettings();
    session->Run(item);
}

bool TRXProgAppForm::SetPowerRef() {
    if (!controller_)
        return false;
    BusyScope busy(*this);
    return Maintenance(*controller_, *this).SetPowerRef();
}

bool TRXProgAppForm::RestoreFactoryData() {
    if (!controller_)
        return false;
    BusyScope busy(*this);
    return Maintenance(*controller_, *this).RestoreFactoryData(fInitScanMode != 0);
}

// The new bit rate comes from the window's own settings, which the controller
// may no longer hold: its boot set-up on an RX231 leaves the fixed ratios 2
// and 1 in its copy while the window keeps those of the settings dialog. Only
// the fields of that request follow, and only the new bit rate selection
// reads them; the port and speed stay the controller's, since in re-write
// mode the port dialog sets them there alone.
void TRXProgAppForm::FollowNewBitRateSettings() {
    if (!controller_)
        return;
    TFlashWrConfig& own = controller_->FlashWrConfig;
    own.BPSspeed = FlashWrConfig.BPSspeed;
    own.freq = FlashWrConfig.freq;
    own.teibai1 = FlashWrConfig.teibai1;
    own.teibai2 = FlashWrConfig.teibai2;
}

}  // namespace nv7
