#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "link/FlashWrRx1.h"
#include "platform/MessagePump.h"

namespace nv7 {

// The OK and NG units of one repeat session.
struct RepeatCounts {
    int ok = 0;
    int ng = 0;
};

// "OK n / NG m", the session's counts as the station shows them.
QString RepeatStatusText(const RepeatCounts& counts);
// What the station waits for between units.
QString RepeatWaitingText();

// What the repeat mode asks of the window or the command line around it.
class RepeatFront {
  public:
    virtual ~RepeatFront() = default;
    // The search on the port and, when the R/W may be updated, the update
    // sequence, for the unit that answers now; true when it ended OK.
    virtual bool UpdateUnit() = 0;
    // Between units: the session's counts, and whether the next R/W is
    // awaited (false while the last one is still on the port).
    virtual void ShowRepeatState(const RepeatCounts& counts, bool awaitingNext) = 0;
};

// How often the port is probed between units, and how long a unit must stay
// silent before it counts as gone (a station setting: a jig whose next unit
// answers soon after the last one left needs less).
struct RepeatTiming {
    std::uint32_t pollMs = 1000;
    std::uint32_t goneAfterMs = 3000;
};

// The station's loop: after each unit's result it waits until that R/W has
// left the port (silent for a while, or the device path gone), then until a
// new one answers, and updates it. Another device behind the port's name at a
// probe (an adapter unplugged and plugged in again, a link that points
// elsewhere) is a new unit at once, however fast the swap. A stop request ends the loop only
// between units; a running update always finishes. Every wait is a bounded
// pause of the message pump, so the loop idles between probes.
class RepeatMode {
  public:
    RepeatMode(TFlashWrRXCont& cont, MessagePump& pump, RepeatFront& front,
               RepeatTiming timing = {})
        : cont_(cont), pump_(pump), front_(front), timing_(timing) {}

    // Runs units until a stop request. With unitPresent the first update runs
    // at once on the R/W found already; otherwise the loop waits for one.
    RepeatCounts Run(bool unitPresent);

    // Ends the loop once the running unit, if any, has finished.
    void RequestStop();
    bool StopRequested() const { return stop_; }
    const RepeatCounts& Counts() const { return counts_; }

  private:
    enum class Probe {
        NoDevice,     // the port does not open: its device has gone
        Silent,       // nothing answered
        Answered,     // an R/W answered
        OtherDevice,  // the port reached another device than the last unit's
    };
    enum class Departure { Stopped, Gone, Replaced };

    Departure WaitUntilGone();
    bool WaitForNext();
    // Opens the port and asks for the model name at speed; with unit, another
    // device behind the port is told before anything is sent.
    Probe ProbeUnit(std::int32_t speed, const QString& unit);
    // Pumps messages for ms; false when a stop was requested meanwhile.
    bool Pause(std::uint32_t ms);

    TFlashWrRXCont& cont_;
    MessagePump& pump_;
    RepeatFront& front_;
    RepeatTiming timing_;
    RepeatCounts counts_;
    std::uint8_t port_ = 0;
    std::int32_t speed_ = 0;  // where the last unit answered
    QString unit_;            // the device that the last unit's update reached
    bool stop_ = false;
};

}  // namespace nv7
