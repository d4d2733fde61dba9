#pragma once

#include <QString>
#include <cstdint>

#include "link/DousaParams.h"
#include "link/FlashWrConfig.h"

namespace nv7 {

// What the controller and the flows reach of the main window: its master
// settings record, the operation-mode values, the interface-board flag and
// the controls that show progress. Tests record what is written here.
class OperatorDisplay {
  public:
    virtual ~OperatorDisplay() = default;

    TFlashWrConfig FlashWrConfig;
    TDousaParams DousaParams;
    bool IfbFound = false;

    virtual void setStepTitle(const QString& text) = 0;       // STTitle
    virtual void setAddressText(const QString& text) = 0;     // STAddr
    virtual void setGauge(int percent) = 0;                   // CGauge1, 0..100
    virtual void setStatusText(const QString& text) = 0;      // status bar simple text
    virtual void setUpdateCommandsEnabled(bool enabled) = 0;  // TB_Write and MnFarm
    virtual void setWindowEnabled(bool enabled) = 0;
    // Blocks done of total in the erase, write or verify under way, as the
    // gauge shows them in percent; a display without a place for it ignores it.
    // busyDone of busyTotal counts only the blocks that take line time: blank
    // blocks are skipped at once, so a time estimate must leave them out.
    virtual void setBlockProgress(std::uint64_t done, std::uint64_t total, std::uint64_t busyDone,
                                  std::uint64_t busyTotal) {
        (void)done;
        (void)total;
        (void)busyDone;
        (void)busyTotal;
    }
};

// The display of a window that nobody looks at, for runs without one (the
// benchmarks, the fuzz targets): the controller still reports to it.
class SilentDisplay final : public OperatorDisplay {
  public:
    void setStepTitle(const QString&) override {}
    void setAddressText(const QString&) override {}
    void setGauge(int) override {}
    void setStatusText(const QString&) override {}
    void setUpdateCommandsEnabled(bool) override {}
    void setWindowEnabled(bool) override {}
};

}  // namespace nv7
