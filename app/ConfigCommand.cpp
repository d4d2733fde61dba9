/*
 * Carries settings between the window, its dialog and the controller. The dialog is loaded from
 * the window's current values, and only an accepted one is applied. Applying fills the window's
 * own fields first and the controller from them, so the two agree afterwards.
 */
#include "app/SDIMAIN.h"
#include "dialogs/Config1.h"

namespace nv7 {

ConfigWindowSettings TRXProgAppForm::CurrentWindowSettings() const {
    ConfigWindowSettings window;
    // The debug flag has no field in the window: it is read from the controller, and without one
    // it shows as 0.
    window.fDispDebugInfo = controller_ && controller_->fDispDebugInfo ? 1 : 0;
    window.fDispTxInfo = fDispTxInfo;
    window.fDispRecInfo = fDispRecInfo;
    window.ResWaitTime = ResWaitTime;
    window.fInit = fInit;
    window.fInitScanMode = fInitScanMode;
    return window;
}

void TRXProgAppForm::ApplyConfigSettings(const TFlashWrConfig& config,
                                         const ConfigWindowSettings& window) {
    SyncSettings(FlashWrConfig, config, SettingsPart::Whole);
    fDispTxInfo = window.fDispTxInfo;
    fDispRecInfo = window.fDispRecInfo;
    ResWaitTime = window.ResWaitTime;
    fInit = window.fInit;
    fInitScanMode = window.fInitScanMode;
    // Without a controller the window still keeps the new values.
    if (!controller_)
        return;
    controller_->fDispDebugInfo = window.fDispDebugInfo != 0;
    controller_->fDispTxInfo = fDispTxInfo != 0;
    controller_->fDispRecInfo = fDispRecInfo != 0;
    SyncSettings(controller_->FlashWrConfig, FlashWrConfig, SettingsPart::Whole);
    // The image keeps its size; only the device code and the window follow.
    controller_->SetCpuRomSize(FlashWrConfig.fCPUType, FlashWrConfig.fROMSize);
}

void TRXProgAppForm::MnSetConfigClick() {
    TConfigDlg dialog(this);
    dialog.LoadSettings(FlashWrConfig, CurrentWindowSettings());
    if (dialog.exec() != QDialog::Accepted)
        return;
    ApplyConfigSettings(dialog.TakeConfig(), dialog.TakeWindowSettings());
}

}  // namespace nv7
