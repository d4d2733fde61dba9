#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "cli/ConsoleOperator.h"
#include "cli/ConsoleServices.h"
#include "cli/ConsoleUpdateUi.h"
#include "link/FlashWrRx1.h"
#include "platform/MessagePump.h"
#include "platform/WireCapture.h"

namespace nv7cli {

// The port rows of the open dialog for the ports present now: "COM<n>(...)"
// in the dialog's case-insensitive text order, which is the order a search
// over every port tries them (COM10 before COM3).
QStringList presentPortRows();

// The row of one port among rows; nothing when that port is not there.
std::optional<QString> rowOfPort(const QStringList& rows, const QString& portName);

// The boot-mode bit rate, as the settings dialog sets it: into the console's
// record, which the controller's copy then follows.
void chooseBootBitRate(nv7::TFlashWrRXCont& cont, std::int32_t bitsPerSecond);
// The port an engineering command runs on, the same way.
void choosePort(nv7::TFlashWrRXCont& cont, int portNumber);

// The controller as the main window builds it, with a console in place of
// the window: log and step texts to standard output, message boxes to
// standard error, the production serial port and message pump.
class LinkSession {
  public:
    // capture, when given, records the link and the log; it is borrowed.
    explicit LinkSession(bool debug, nv7::WireCapture* capture = nullptr);
    ~LinkSession();

    nv7::TFlashWrRXCont& cont() { return *cont_; }
    ConsoleOperator& console() { return console_; }
    BreakablePump& pump() { return pump_; }

    // The CPU type (of link/CpuTable.h), as the settings dialog sets it.
    void SetCpuType(int cpuType);

    // Takes the embedded firmware, or FILE when one is given; the exit
    // status of a failed load, nothing when loaded.
    std::optional<int> LoadImage(const QString& file);

    // What the window does after Open: a search on one port row...
    bool FindOnPort(const QString& row);
    // ... or over every row ("Auto Check") ...
    bool FindOnPorts(const QStringList& rows);
    // ... or, in re-write mode, the port opened at the chosen speed and the
    // interface board looked for. Returns false: no R/W is searched for.
    bool PrepareRewrite(int portNumber, std::int32_t baudRate);
    // Sets LinkReady and LinkMessage from the search.
    bool EvaluateScan(bool found) { return cont_->EvaluateScan(found); }

  private:
    ConsoleOperator console_;
    ConsoleMessageBox messageBox_;
    nv7::QtMessagePump qtPump_;
    BreakablePump pump_{qtPump_};
    std::unique_ptr<nv7::CaptureMemo> captureMemo_;
    std::unique_ptr<nv7::TFlashWrRXCont> cont_;
};

}  // namespace nv7cli
