// The hidden settings and engineering menus, built from the flows' tables:
// each item runs its step on the controller the window owns, logging through
// the window's ControllerLog.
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
    // The boot set-up may have left a CPU's fixed ratios in the controller's
    // copy (TakeFixedRatios).
    if (kind == HiddenMenuKind::Engineering)
        SyncSettings(controller_->FlashWrConfig, FlashWrConfig, SettingsPart::NewBitRate);
    session->Run(item);
}

bool TRXProgAppForm::SetPowerRef() {
    if (!controller_)
        return false;
    BusyScope busy(*this);
    return Maintenance(*controller_, *log_).SetPowerRef();
}

bool TRXProgAppForm::RestoreFactoryData() {
    if (!controller_)
        return false;
    BusyScope busy(*this);
    return Maintenance(*controller_, *log_).RestoreFactoryData(fInitScanMode != 0);
}

}  // namespace nv7
