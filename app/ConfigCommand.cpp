#include "app/SDIMAIN.h"
#include "dialogs/Config1.h"

namespace nv7 {

ConfigSettings TRXProgAppForm::CurrentConfigSettings() const {
    ConfigSettings settings;
    settings.BpsMode = FlashWrConfig.BpsMode;
    settings.fDispDebugInfo = controller_ && controller_->fDispDebugInfo ? 1 : 0;
    settings.fDispTxInfo = fDispTxInfo;
    settings.fDispRecInfo = fDispRecInfo;
    settings.freq = FlashWrConfig.freq;
    settings.teibai1 = FlashWrConfig.teibai1;
    settings.teibai2 = FlashWrConfig.teibai2;
    settings.BPSspeed = FlashWrConfig.BPSspeed;
    settings.ResWaitTime = ResWaitTime;
    settings.fInit = fInit;
    settings.fInitScanMode = fInitScanMode;
    settings.fCPUType = FlashWrConfig.fCPUType;
    settings.fROMSize = FlashWrConfig.fROMSize;
    return settings;
}

void TRXProgAppForm::ApplyConfigSettings(const ConfigSettings& settings) {
    FlashWrConfig.BpsMode = settings.BpsMode;
    fDispTxInfo = settings.fDispTxInfo;
    fDispRecInfo = settings.fDispRecInfo;
    FlashWrConfig.freq = settings.freq;
    FlashWrConfig.teibai1 = settings.teibai1;
    FlashWrConfig.teibai2 = settings.teibai2;
    FlashWrConfig.BPSspeed = settings.BPSspeed;
    ResWaitTime = settings.ResWaitTime;
    fInit = settings.fInit;
    fInitScanMode = settings.fInitScanMode;
    FlashWrConfig.fCPUType = settings.fCPUType;
    FlashWrConfig.fROMSize = settings.fROMSize;
    if (!controller_)
        return;
    controller_->fDispDebugInfo = settings.fDispDebugInfo != 0;
    controller_->fDispTxInfo = fDispTxInfo != 0;
    controller_->fDispRecInfo = fDispRecInfo != 0;
    SyncSettings(controller_->FlashWrConfig, FlashWrConfig, SettingsPart::Whole);
    // The image keeps its size; only the device code and the window follow.
    controller_->SetCpuRomSize(FlashWrConfig.fCPUType, FlashWrConfig.fROMSize);
}

void TRXProgAppForm::MnSetConfigClick() {
    TConfigDlg dialog(this);
    dialog.LoadSettings(CurrentConfigSettings());
    if (dialog.exec() != QDialog::Accepted)
        return;
    ApplyConfigSettings(dialog.TakeSettings());
}

}  // namespace nv7
