#pragma once

#include <QString>
#include <cstdint>

#include "flows/UpdateUi.h"
#include "link/FlashWrRx1.h"

namespace nv7 {

// The handlers of the hidden engineering menu: each sends one boot-mode
// command and logs its outcome and, for inquiries, the fields of the reply.
// OK and data lines show only with the debug display on; NG lines always.
// Nothing retries or resets the boot program: an engineer walks it by hand.
//
// The commands pump messages while they wait, so a second click can arrive
// meanwhile; it is ignored, since two commands would share one receive buffer.
class EngineeringMenu {
  public:
    EngineeringMenu(TFlashWrRXCont& cont, LogWriter& log) : cont_(cont), log_(log) {}

    void MnBitRateClick() { RunAlone(&EngineeringMenu::BitRateMatch); }
    void MnSupportDeviceClick() { RunAlone(&EngineeringMenu::SupportDevice); }
    void MnDeviceSelectClick() { RunAlone(&EngineeringMenu::DeviceSelect); }
    void MnClockInfoClick() { RunAlone(&EngineeringMenu::ClockInfo); }
    void MnSelectClockModeClick() { RunAlone(&EngineeringMenu::SelectClockMode); }
    void MnTeibaiInfoClick() { RunAlone(&EngineeringMenu::TeibaiInfo); }
    void MnGetClockInfoClick() { RunAlone(&EngineeringMenu::FrequencyInfo); }
    void MnBootAreaInfoClick() { RunAlone(&EngineeringMenu::BootAreaInfo); }
    void MnUserAreaInfoClick() { RunAlone(&EngineeringMenu::UserAreaInfo); }
    void MnEraseBlockInfoClick() { RunAlone(&EngineeringMenu::EraseBlockInfo); }
    void MnWriteSizeinfoClick() { RunAlone(&EngineeringMenu::WriteSizeInfo); }
    void MnDataAreaChkClick() { RunAlone(&EngineeringMenu::DataAreaCheck); }
    void MnDataAreaInfoClick() { RunAlone(&EngineeringMenu::DataAreaInfo); }
    void MnSelectBitRateClick() { RunAlone(&EngineeringMenu::SelectBitRate); }
    void MnEraseStatusSetClick() { RunAlone(&EngineeringMenu::EraseStatusSet); }
    void MnBootProgInfoClick() { RunAlone(&EngineeringMenu::BootProgInfo); }
    // Shared by the items "ID コードチェック" and "ＩＤチェック".
    void MnRX210_IDCheckClick() { RunAlone(&EngineeringMenu::IdCheck); }
    void MnSelUserBootAreaClick() { RunAlone(&EngineeringMenu::SelectUserBootArea); }
    void MnSelUSerAreaClick() { RunAlone(&EngineeringMenu::SelectUserArea); }
    void MnWrite256BytesClick() { RunAlone(&EngineeringMenu::EndProgramming); }
    void MnSelEraseClick() { RunAlone(&EngineeringMenu::SelectErase); }
    void MnBlockEraseClick() { RunAlone(&EngineeringMenu::EndErasure); }
    // userBoot: the window's user-boot mode flag (always on), which makes the
    // request go out as the user boot program's 0xFF.
    void MnMemReadClick(bool userBoot);
    void MnUserBootSumCheckClick() { RunAlone(&EngineeringMenu::UserBootSum); }
    void MnUserAreaSumCheckClick() { RunAlone(&EngineeringMenu::UserAreaSum); }
    void MnDataSumCheckClick() { RunAlone(&EngineeringMenu::DataAreaSum); }
    void MnUserBootBlankCheckClick() { RunAlone(&EngineeringMenu::UserBootBlankCheck); }
    void MnUserAreaBlankCheckClick() { RunAlone(&EngineeringMenu::UserAreaBlankCheck); }
    void MnReadLockBitStatusClick() { RunAlone(&EngineeringMenu::ReadLockBitStatus); }
    void MnProgLockBitClick() { RunAlone(&EngineeringMenu::ProgramLockBit); }
    void MnEnLockBitClick() { RunAlone(&EngineeringMenu::EnableLockBit); }
    void MnDisaLockBitClick() { RunAlone(&EngineeringMenu::DisableLockBit); }
    // The fifteen set-up and inquiry steps in order, each whatever the one
    // before it returned.
    void MnCmdCheckClick() { RunAlone(&EngineeringMenu::CommandCheck); }

    // Items that have never done anything.
    void MnReadStsClick() {}
    void MnVer1Click() {}
    void MnEraseClick() {}
    void MnClrStsClick() {}
    void MnSetProgModeClick() {}
    void MnSetReStartClick() {}
    void MnCRC1Click() {}

    // The "###.00" format of the frequency lines: no integer digit is
    // required, so 5 hundredths show as ".05".
    static QString FormatHundredths(std::uint16_t hundredths);

  private:
    using Step = void (EngineeringMenu::*)();
    void RunAlone(Step step);

    void BitRateMatch();
    void SupportDevice();
    void DeviceSelect();
    void ClockInfo();
    void SelectClockMode();
    void TeibaiInfo();
    void FrequencyInfo();
    void BootAreaInfo();
    void UserAreaInfo();
    void EraseBlockInfo();
    void WriteSizeInfo();
    void DataAreaCheck();
    void DataAreaInfo();
    void SelectBitRate();
    void EraseStatusSet();
    void BootProgInfo();
    void IdCheck();
    void SelectUserBootArea();
    void SelectUserArea();
    void EndProgramming();
    void SelectErase();
    void EndErasure();
    void UserBootSum();
    void UserAreaSum();
    void DataAreaSum();
    void UserBootBlankCheck();
    void UserAreaBlankCheck();
    void ReadLockBitStatus();
    void ProgramLockBit();
    void EnableLockBit();
    void DisableLockBit();
    void CommandCheck();

    TFlashWrRXCont& cont_;
    LogWriter& log_;
    bool busy_ = false;
};

}  // namespace nv7
