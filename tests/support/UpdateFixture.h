#pragma once

// A whole R/W on the simulated clock: the device model behind the serial
// interface, the controller, the operator display and a recording of what
// the update shows the operator.
#include <functional>
#include <memory>

#include "flows/UpdateSequence.h"
#include "platform/WireCapture.h"
#include "sim/model/DeviceModel.h"
#include "support/FakeServices.h"
#include "support/SimLinkPort.h"

namespace nv7test {

// The update's log lines are read from the controller's own sink, the memo.
class RecordingUpdateUi : public nv7::UpdateUi {
  public:
    void ProcessMessages() override {
        if (pump)
            pump->processMessages();
    }
    void OpenResultWindow() override { ++resultWindows; }
    void SetResultStatus(const QString& text) override { statuses << text; }
    void SetResultNote(const QString& text) override { notes << text; }
    void ShowVerdict(bool ok) override { verdicts << (ok ? "OK" : "NG"); }
    void WaitForConfirm() override { ++confirmations; }
    void CloseResultWindow() override { ++closedResultWindows; }
    void AskPowerCycle() override {
        ++powerCyclePrompts;
        if (onPowerCycle)
            onPowerCycle();
    }
    void PlayResultSound(bool ok) override { sounds << (ok ? "ring" : "alarm"); }

    nv7::MessagePump* pump = nullptr;
    std::function<void()> onPowerCycle;
    QStringList statuses, notes, verdicts, sounds;
    int resultWindows = 0, closedResultWindows = 0, confirmations = 0, powerCyclePrompts = 0;
};

// The log of a good update in normal mode, line for line, as the operator
// sees it with the debug display off.
QStringList goodNormalRunLog(const QString& version);

// A firmware image that looks like code, with blank stretches and the
// version text where the firmware keeps it.
std::vector<std::uint8_t> makeFirmwareImage(const char* version, std::uint32_t seed);

struct RwSetup {
    nv7sim::Cpu cpu = nv7sim::Cpu::RX231;
    bool interfaceBoard = false;
    std::vector<std::string> faults{};  // in the simulator's text form
    std::uint32_t rwSpeed = 19200;      // the R/W's link speed at power-on
    std::string modelName = "K505     ";
    nv7sim::LineShape line{};             // how the host's adapter hands bytes over
    nv7::WireCapture* capture = nullptr;  // records the link and the log when given
    bool replySumFromAddress = false;     // the R/W sums its replies from the address byte
    bool echo = false;                    // the line sends every byte written back
    // Gives the pump the controller runs on, made from the simulated link's
    // own; the given one when empty.
    std::function<nv7::MessagePump&(nv7::MessagePump&)> wrapPump{};
    // The display the controller reports its progress to; the recording one
    // when none is given.
    nv7::OperatorDisplay* owner = nullptr;
};

class SimulatedRw {
  public:
    explicit SimulatedRw(const RwSetup& setup);

    // What the window does after Open on COM1: the search and its verdict.
    bool SearchAndEvaluate();
    // What the window does in re-write mode: open at 19200, look for a board.
    void PrepareRewrite();
    nv7::UpdateSequence Sequence() {
        return nv7::UpdateSequence(*cont, display, ui, settings, state);
    }
    // Whether the device's flash holds the image over what the CRC covers.
    bool FlashHoldsImage() const;

    nv7::SimulatedClock clock{100'000};
    nv7::ScopedProcessClock scopedClock{clock};
    std::unique_ptr<nv7sim::DeviceModel> device;
    RecordingMemo memo;
    RecordingMessageBox box;
    RecordingDisplay display;
    RecordingUpdateUi ui;
    nv7::UpdateSettings settings;
    nv7::UpdateRunState state;
    SimLinkPort* port = nullptr;
    std::unique_ptr<SimLinkPump> pump;
    std::unique_ptr<nv7::CaptureMemo> captureMemo;
    std::unique_ptr<nv7::TFlashWrRXCont> cont;
    std::vector<std::uint8_t> oldFirmware, newFirmware;
};

}  // namespace nv7test
