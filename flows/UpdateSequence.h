#pragma once

#include <cstdint>

#include "flows/ControllerLog.h"
#include "flows/FailureClass.h"
#include "flows/Maintenance.h"
#include "flows/PowerSwitch.h"
#include "flows/UnitRecord.h"
#include "flows/UpdateUi.h"
#include "link/FlashWrRx1.h"
#include "link/OperatorDisplay.h"

namespace nv7 {

// The main window's settings that the update reads.
struct UpdateSettings {
    std::int32_t ResWaitTime = 1000;  // after the program-mode request and each restart
    bool UserBootMode = true;
    bool fInit = false;          // restore the factory data after a good update
    bool fInitScanMode = false;  // its scan-mode variant
};

// The main window's run state that the update keeps.
struct UpdateRunState {
    FailureClass FailClass = FailureClass::None;
    std::int32_t SavedBaudRate = 0;
    std::int32_t SavedDousaMode = 0;
};

// The firmware update: the link preparation, program mode, the boot-mode
// steps, the restore of the link, the version query and the result. The
// window and the command line both run this one sequence.
class UpdateSequence {
  public:
    UpdateSequence(TFlashWrRXCont& cont, OperatorDisplay& display, UpdateUi& ui,
                   const UpdateSettings& settings, UpdateRunState& state)
        : cont_(cont), display_(display), ui_(ui), settings_(settings), state_(state) {}

    // True when the update ended OK. Nothing but the result window waits for
    // the operator, and every wait of the link has its bound.
    bool RunUpdate();
    // Where the update needs the R/W switched off and on, this switch does it
    // in place of the operator's prompt; borrowed, may be null (the prompt).
    void SetPowerSwitch(PowerSwitch* powerSwitch) { powerSwitch_ = powerSwitch; }
    // Receives the record of every update that starts, before its verdict
    // shows; borrowed, may be null. The record names the controller's image.
    void SetRecorder(UnitRecorder* recorder) { recorder_ = recorder; }

    // The record of a unit that the repeat mode counts NG without updating
    // it: answered, the search found another model (its name is in the
    // record); otherwise it found no R/W at all.
    void RecordUnitNotUpdated(bool answered);

    // The fixed pauses of what follows the boot-mode steps in a normal run
    // (restart, reopen, speed restore, version query); the operator's power
    // cycle is not counted.
    static std::uint64_t RestorePausesMs(const UpdateSettings& settings);

    // The advice lines for a failure class: its text in the log.
    static QStringList AdviceLines(FailureClass failClass);
    // The line added to them when the R/W refused a code from the access
    // settings file: the program-mode code, or an ID code.
    static QString AccessSettingsAdvice(const QString& file);

  private:
    void Log(const QString& text) { log_.WriteLog(text, true); }
    void Status(const QString& text) { ui_.SetResultStatus(text); }
    void Wait(std::uint32_t ms) { cont_.Sleep(ms); }
    void PortSpeed(std::int32_t speed) { cont_.CommX1().setBaudRate(speed); }
    bool OpenConfiguredPort();
    bool AccessSettingsReady();

    // Runs one part of the update; the operator's break-off ends the part
    // as a failure of it would end it.
    template <typename Steps>
    void Part(Steps steps);
    void Begin();
    void Prepare();
    void PrepareNormal();
    void PrepareRewriteWithIfb();
    bool BoardUartWithRetry(std::uint8_t mode);
    void EnterProgramMode();
    void BootSteps();
    void RestoreRewriteWithIfb();
    bool PowerCycleAndReopen();
    void RestoreNormal();
    void QueryVersion();
    void Close();
    void StartRecord();
    void FinishRecord();
    // The first step that failed is the one the record names.
    void NoteFailure(const char* step) {
        if (failedStep_.isEmpty())
            failedStep_ = QLatin1String(step);
    }

    TFlashWrRXCont& cont_;
    OperatorDisplay& display_;
    UpdateUi& ui_;
    ControllerLog log_{cont_};
    const UpdateSettings& settings_;
    UpdateRunState& state_;
    PowerSwitch* powerSwitch_ = nullptr;
    UnitRecorder* recorder_ = nullptr;
    UnitRecord record_;
    std::uint32_t startTick_ = 0;
    QString failedStep_;

    bool ok_ = true;
    bool ifbPrepared_ = false;
    bool speedChanged_ = false;
    std::int32_t linkSpeed_ = 0;  // the port speed at which the R/W's firmware answers
    QString accessFile_;          // where the codes of this run came from
    bool codeRefused_ = false;    // the R/W refused the program-mode code or an ID code
    bool brokenOff_ = false;      // the operator broke the update off
    bool bootEntered_ = false;    // the program-mode request went out, or none was needed
};

}  // namespace nv7
