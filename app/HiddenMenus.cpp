// The hidden settings and engineering menus: each item runs its handler on
// the controller the window owns, logging through the window's WriteLog.
#include <utility>

#include "app/SDIMAIN.h"

namespace nv7 {

void TRXProgAppForm::ConnectConfigMenu() {
    const std::pair<QAction*, void (TRXProgAppForm::*)()> items[] = {
        {Open1, &TRXProgAppForm::Open1Click},
        {Clsoe1, &TRXProgAppForm::Clsoe1Click},
        {Rom1, &TRXProgAppForm::Rom1Click},
        {Boot1, &TRXProgAppForm::Boot1Click},
        {MnInit, &TRXProgAppForm::MnInitClick},
        {MngetInitData, &TRXProgAppForm::MngetInitDataClick},
        {mnSetFactInit, &TRXProgAppForm::mnSetFactInitClick},
        {MnGetPower, &TRXProgAppForm::MnGetPowerClick},
    };
    for (const auto& [item, handler] : items)
        connect(item, &QAction::triggered, this, handler);
}

void TRXProgAppForm::ConnectCommandMenu() {
    const std::pair<QAction*, void (TRXProgAppForm::*)()> items[] = {
        {MnBitRate, &TRXProgAppForm::MnBitRateClick},
        {MnSupportDevice, &TRXProgAppForm::MnSupportDeviceClick},
        {MnDeviceSelect, &TRXProgAppForm::MnDeviceSelectClick},
        {MnClockInfo, &TRXProgAppForm::MnClockInfoClick},
        {MnSelectClockMode, &TRXProgAppForm::MnSelectClockModeClick},
        {MnTeibaiInfo, &TRXProgAppForm::MnTeibaiInfoClick},
        {MnGetClockInfo, &TRXProgAppForm::MnGetClockInfoClick},
        {MnBootAreaInfo, &TRXProgAppForm::MnBootAreaInfoClick},
        {MnUserAreaInfo, &TRXProgAppForm::MnUserAreaInfoClick},
        {MnEraseBlockInfo, &TRXProgAppForm::MnEraseBlockInfoClick},
        {MnWriteSizeinfo, &TRXProgAppForm::MnWriteSizeinfoClick},
        {MnDataAreaChk, &TRXProgAppForm::MnDataAreaChkClick},
        {MnDataAreaInfo, &TRXProgAppForm::MnDataAreaInfoClick},
        {MnSelectBitRate, &TRXProgAppForm::MnSelectBitRateClick},
        {MnEraseStatusSet, &TRXProgAppForm::MnEraseStatusSetClick},
        {MnBootProgInfo, &TRXProgAppForm::MnBootProgInfoClick},
        {MnRX210_IDCheck, &TRXProgAppForm::MnRX210_IDCheckClick},
        {MnSelUserBootArea, &TRXProgAppForm::MnSelUserBootAreaClick},
        {MnSelUSerArea, &TRXProgAppForm::MnSelUSerAreaClick},
        {MnWrite256Bytes, &TRXProgAppForm::MnWrite256BytesClick},
        {MnSelErase, &TRXProgAppForm::MnSelEraseClick},
        {MnBlockErase, &TRXProgAppForm::MnBlockEraseClick},
        {MnMemRead, &TRXProgAppForm::MnMemReadClick},
        {MnUserBootSumCheck, &TRXProgAppForm::MnUserBootSumCheckClick},
        {MnUserAreaSumCheck, &TRXProgAppForm::MnUserAreaSumCheckClick},
        {MnDataSumCheck, &TRXProgAppForm::MnDataSumCheckClick},
        {MnUserBootBlankCheck, &TRXProgAppForm::MnUserBootBlankCheckClick},
        {MnUserAreaBlankCheck, &TRXProgAppForm::MnUserAreaBlankCheckClick},
        {MnReadLockBitStatus, &TRXProgAppForm::MnReadLockBitStatusClick},
        {MnProgLockBit, &TRXProgAppForm::MnProgLockBitClick},
        {MnEnLockBit, &TRXProgAppForm::MnEnLockBitClick},
        {MnDisaLockBit, &TRXProgAppForm::MnDisaLockBitClick},
        {MnReadSts, &TRXProgAppForm::MnReadStsClick},
        {MnVer1, &TRXProgAppForm::MnVer1Click},
        {MnErase, &TRXProgAppForm::MnEraseClick},
        {MnClrSts, &TRXProgAppForm::MnClrStsClick},
        {MnIDCheck, &TRXProgAppForm::MnRX210_IDCheckClick},
        {MnSetProgMode, &TRXProgAppForm::MnSetProgModeClick},
        {MnSetReStart, &TRXProgAppForm::MnSetReStartClick},
        {MnCRC1, &TRXProgAppForm::MnCRC1Click},
        {MnCmdCheck, &TRXProgAppForm::MnCmdCheckClick},
    };
    for (const auto& [item, handler] : items)
        connect(item, &QAction::triggered, this, handler);
}

// The commands pump messages while they wait; the busy scope holds back a
// close meanwhile, so the controller outlives the command.
void TRXProgAppForm::RunMaintenance(void (Maintenance::*handler)()) {
    if (!maintenance_)
        return;
    BusyScope busy(*this);
    (maintenance_.get()->*handler)();
}

void TRXProgAppForm::RunEngineering(void (EngineeringMenu::*handler)()) {
    if (!engineering_)
        return;
    BusyScope busy(*this);
    (engineering_.get()->*handler)();
}

// ---- settings menu -------------------------------------------------------------

bool TRXProgAppForm::SetPowerRef() {
    if (!maintenance_)
        return false;
    BusyScope busy(*this);
    return maintenance_->SetPowerRef();
}

bool TRXProgAppForm::RestoreFactoryData() {
    if (!maintenance_)
        return false;
    BusyScope busy(*this);
    return maintenance_->RestoreFactoryData(fInitScanMode != 0);
}

void TRXProgAppForm::Open1Click() {
    RunMaintenance(&Maintenance::Open1Click);
}
void TRXProgAppForm::Clsoe1Click() {
    RunMaintenance(&Maintenance::Clsoe1Click);
}
void TRXProgAppForm::Rom1Click() {
    RunMaintenance(&Maintenance::Rom1Click);
}
void TRXProgAppForm::Boot1Click() {
    RunMaintenance(&Maintenance::Boot1Click);
}
void TRXProgAppForm::MnGetPowerClick() {
    RunMaintenance(&Maintenance::MnGetPowerClick);
}
void TRXProgAppForm::MnInitClick() {
    RunMaintenance(&Maintenance::MnInitClick);
}
void TRXProgAppForm::MngetInitDataClick() {
    RunMaintenance(&Maintenance::MngetInitDataClick);
}

void TRXProgAppForm::mnSetFactInitClick() {
    if (!maintenance_)
        return;
    BusyScope busy(*this);
    maintenance_->mnSetFactInitClick(fInitScanMode != 0);
}

// ---- engineering menu ----------------------------------------------------------

// The new bit rate comes from the window's own settings, which the controller
// may no longer hold: its boot set-up on an RX231 leaves the fixed ratios 2
// and 1 in its copy while the window keeps those of the settings dialog. Only
// the fields of that request follow; the port and speed stay the controller's,
// since in re-write mode the port dialog sets them there alone.
void TRXProgAppForm::FollowNewBitRateSettings() {
    if (!controller_)
        return;
    TFlashWrConfig& own = controller_->FlashWrConfig;
    own.BPSspeed = FlashWrConfig.BPSspeed;
    own.freq = FlashWrConfig.freq;
    own.teibai1 = FlashWrConfig.teibai1;
    own.teibai2 = FlashWrConfig.teibai2;
}

void TRXProgAppForm::MnBitRateClick() {
    RunEngineering(&EngineeringMenu::MnBitRateClick);
}
void TRXProgAppForm::MnSupportDeviceClick() {
    RunEngineering(&EngineeringMenu::MnSupportDeviceClick);
}
void TRXProgAppForm::MnDeviceSelectClick() {
    RunEngineering(&EngineeringMenu::MnDeviceSelectClick);
}
void TRXProgAppForm::MnClockInfoClick() {
    RunEngineering(&EngineeringMenu::MnClockInfoClick);
}
void TRXProgAppForm::MnSelectClockModeClick() {
    RunEngineering(&EngineeringMenu::MnSelectClockModeClick);
}
void TRXProgAppForm::MnTeibaiInfoClick() {
    RunEngineering(&EngineeringMenu::MnTeibaiInfoClick);
}
void TRXProgAppForm::MnGetClockInfoClick() {
    RunEngineering(&EngineeringMenu::MnGetClockInfoClick);
}
void TRXProgAppForm::MnBootAreaInfoClick() {
    RunEngineering(&EngineeringMenu::MnBootAreaInfoClick);
}
void TRXProgAppForm::MnUserAreaInfoClick() {
    RunEngineering(&EngineeringMenu::MnUserAreaInfoClick);
}
void TRXProgAppForm::MnEraseBlockInfoClick() {
    RunEngineering(&EngineeringMenu::MnEraseBlockInfoClick);
}
void TRXProgAppForm::MnWriteSizeinfoClick() {
    RunEngineering(&EngineeringMenu::MnWriteSizeinfoClick);
}
void TRXProgAppForm::MnDataAreaChkClick() {
    RunEngineering(&EngineeringMenu::MnDataAreaChkClick);
}
void TRXProgAppForm::MnDataAreaInfoClick() {
    RunEngineering(&EngineeringMenu::MnDataAreaInfoClick);
}

void TRXProgAppForm::MnSelectBitRateClick() {
    FollowNewBitRateSettings();
    RunEngineering(&EngineeringMenu::MnSelectBitRateClick);
}

void TRXProgAppForm::MnEraseStatusSetClick() {
    RunEngineering(&EngineeringMenu::MnEraseStatusSetClick);
}
void TRXProgAppForm::MnBootProgInfoClick() {
    RunEngineering(&EngineeringMenu::MnBootProgInfoClick);
}
void TRXProgAppForm::MnRX210_IDCheckClick() {
    RunEngineering(&EngineeringMenu::MnRX210_IDCheckClick);
}
void TRXProgAppForm::MnSelUserBootAreaClick() {
    RunEngineering(&EngineeringMenu::MnSelUserBootAreaClick);
}
void TRXProgAppForm::MnSelUSerAreaClick() {
    RunEngineering(&EngineeringMenu::MnSelUSerAreaClick);
}
void TRXProgAppForm::MnWrite256BytesClick() {
    RunEngineering(&EngineeringMenu::MnWrite256BytesClick);
}
void TRXProgAppForm::MnSelEraseClick() {
    RunEngineering(&EngineeringMenu::MnSelEraseClick);
}
void TRXProgAppForm::MnBlockEraseClick() {
    RunEngineering(&EngineeringMenu::MnBlockEraseClick);
}

void TRXProgAppForm::MnMemReadClick() {
    if (!engineering_)
        return;
    BusyScope busy(*this);
    engineering_->MnMemReadClick(UserBootMode != 0);
}

void TRXProgAppForm::MnUserBootSumCheckClick() {
    RunEngineering(&EngineeringMenu::MnUserBootSumCheckClick);
}
void TRXProgAppForm::MnUserAreaSumCheckClick() {
    RunEngineering(&EngineeringMenu::MnUserAreaSumCheckClick);
}
void TRXProgAppForm::MnDataSumCheckClick() {
    RunEngineering(&EngineeringMenu::MnDataSumCheckClick);
}
void TRXProgAppForm::MnUserBootBlankCheckClick() {
    RunEngineering(&EngineeringMenu::MnUserBootBlankCheckClick);
}
void TRXProgAppForm::MnUserAreaBlankCheckClick() {
    RunEngineering(&EngineeringMenu::MnUserAreaBlankCheckClick);
}
void TRXProgAppForm::MnReadLockBitStatusClick() {
    RunEngineering(&EngineeringMenu::MnReadLockBitStatusClick);
}
void TRXProgAppForm::MnProgLockBitClick() {
    RunEngineering(&EngineeringMenu::MnProgLockBitClick);
}
void TRXProgAppForm::MnEnLockBitClick() {
    RunEngineering(&EngineeringMenu::MnEnLockBitClick);
}
void TRXProgAppForm::MnDisaLockBitClick() {
    RunEngineering(&EngineeringMenu::MnDisaLockBitClick);
}
void TRXProgAppForm::MnReadStsClick() {
    RunEngineering(&EngineeringMenu::MnReadStsClick);
}
void TRXProgAppForm::MnVer1Click() {
    RunEngineering(&EngineeringMenu::MnVer1Click);
}
void TRXProgAppForm::MnEraseClick() {
    RunEngineering(&EngineeringMenu::MnEraseClick);
}
void TRXProgAppForm::MnClrStsClick() {
    RunEngineering(&EngineeringMenu::MnClrStsClick);
}
void TRXProgAppForm::MnSetProgModeClick() {
    RunEngineering(&EngineeringMenu::MnSetProgModeClick);
}
void TRXProgAppForm::MnSetReStartClick() {
    RunEngineering(&EngineeringMenu::MnSetReStartClick);
}
void TRXProgAppForm::MnCRC1Click() {
    RunEngineering(&EngineeringMenu::MnCRC1Click);
}

// Its eighth step is the new bit rate selection, read from the window's
// settings like the item of its own.
void TRXProgAppForm::MnCmdCheckClick() {
    FollowNewBitRateSettings();
    RunEngineering(&EngineeringMenu::MnCmdCheckClick);
}

}  // namespace nv7
