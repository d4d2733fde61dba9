#pragma once

#include <QString>
#include <QStringList>

#include "flows/FailureClass.h"

namespace nv7 {

// Thrown out of the message pump when the operator breaks the update off. It
// is no std::exception: the controller's guards, which end a search or a
// command on those, let it through to the update sequence, which ends the
// part under way as a failure of it and goes on to the restore and verdict.
struct UpdateBrokenOff {};

// The log as the flows write it: a line shows when force is set or the debug
// display is on. ControllerLog (flows/ControllerLog.h) is the one the window
// and the command line give them.
class LogWriter {
  public:
    virtual ~LogWriter() = default;
    virtual void WriteLog(const QString& text, bool force) = 0;
};

// What the update sequence needs of the windows around it, beyond the
// operator display: the result window, the power-cycle prompt and the sounds.
// The window and the command line each supply their own; the log is the
// controller's (ControllerLog).
class UpdateUi {
  public:
    virtual ~UpdateUi() = default;
    // Processes pending window messages once.
    virtual void ProcessMessages() = 0;
    // Creates the result window owned by the main window and shows it
    // modeless: 確認 and the window disabled, both texts empty, status font 18.
    virtual void OpenResultWindow() = 0;
    virtual void SetResultStatus(const QString& text) = 0;  // Label1
    virtual void SetResultNote(const QString& text) = 0;    // Label2
    // The verdict: "OK" in blue or "NG" in red, at font size 72.
    virtual void ShowVerdict(bool ok) = 0;
    // Brings the result window forward, enables it and 確認, and returns once
    // the operator has pressed 確認 or closed it.
    virtual void WaitForConfirm() = 0;
    virtual void CloseResultWindow() = 0;
    // The modal prompt to switch the R/W off and on; returns when answered.
    virtual void AskPowerCycle() = 0;
    virtual void PlayResultSound(bool ok) = 0;
    // What the operator does after an NG: the advice lines of its failure
    // class, as the log has them, for the result window. The console's
    // operator reads them in the log.
    virtual void ShowResultAdvice(FailureClass failClass, const QStringList& lines) {
        (void)failClass;
        (void)lines;
    }
};

}  // namespace nv7
