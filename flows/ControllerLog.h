#pragma once

#include <QString>

#include "flows/UpdateUi.h"
#include "link/FlashWrRx1.h"

namespace nv7 {

// The log the flows write, as the window and the command line both hand it to
// them: the controller's one sink, AddLog, which holds the debug display flag
// and the memo's line limit. LogWriter stays only as the seam through which
// tests record a flow's lines with their force flags, a controller or not.
class ControllerLog : public LogWriter {
  public:
    explicit ControllerLog(TFlashWrRXCont& cont) : cont_(cont) {}
    void WriteLog(const QString& text, bool force) override { cont_.AddLog(text, force); }

  private:
    TFlashWrRXCont& cont_;
};

}  // namespace nv7
