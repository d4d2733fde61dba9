#include "flows/RepeatMode.h"

#include <QCoreApplication>
#include <vector>

#include "link/LinkSpeeds.h"
#include "platform/Clock.h"
#include "platform/PortNames.h"

namespace nv7 {

QString RepeatStatusText(const RepeatCounts& counts) {
    return QCoreApplication::translate("RepeatMode", "OK %1 / NG %2").arg(counts.ok).arg(counts.ng);
}

QString RepeatWaitingText() {
    return QCoreApplication::translate("RepeatMode", "次のR/Wを接続してください");
}

RepeatCounts RepeatMode::Run(bool unitPresent) {
    const auto number = cont_.CurrentPortNumber();
    if (!number)
        return counts_;
    port_ = *number;
    speed_ = cont_.FlashWrConfig.BaudRate;
    bool present = unitPresent;
    while (!stop_) {
        if (!present && !WaitForNext())
            break;
        present = false;
        if (front_.UpdateUnit())
            ++counts_.ok;
        else
            ++counts_.ng;
        // The firmware answers again at the speed it was found at.
        speed_ = cont_.FlashWrConfig.BaudRate;
        unit_ = cont_.CommX1().deviceIdentity();
        front_.ShowRepeatState(counts_, false);
        const Departure departure = WaitUntilGone();
        if (departure == Departure::Stopped)
            break;
        if (departure == Departure::Replaced) {
            // The last unit has gone and the next is there already.
            front_.ShowRepeatState(counts_, true);
            present = true;
        }
    }
    cont_.ClosePort();
    return counts_;
}

void RepeatMode::RequestStop() {
    stop_ = true;
    pump_.wake();
}

// Gone: the device path went away, or nothing answered for goneAfterMs. A
// unit that answers again meanwhile (a slow power-up) starts the count anew.
// Another device behind the path replaced the unit between two probes.
RepeatMode::Departure RepeatMode::WaitUntilGone() {
    std::optional<std::uint32_t> silentSince;
    for (;;) {
        if (!Pause(timing_.pollMs))
            return Departure::Stopped;
        const Probe probe = ProbeUnit(speed_, unit_);
        if (probe == Probe::NoDevice)
            return Departure::Gone;
        if (probe == Probe::OtherDevice)
            return Departure::Replaced;
        const std::uint32_t now = processClock().tickCount();
        if (probe == Probe::Answered)
            silentSince.reset();
        else if (!silentSince)
            silentSince = now;
        else if (TickElapsed(now, *silentSince, timing_.goneAfterMs))
            return Departure::Gone;
    }
}

// The last unit's speed first: a station's units mostly share it. When the
// device path comes back, the probes start over from it.
bool RepeatMode::WaitForNext() {
    front_.ShowRepeatState(counts_, true);
    std::vector<std::int32_t> speeds{speed_};
    // A new unit may come up at any of the link speeds: one probe a poll, in
    // the one-port search's order.
    for (const std::int32_t speed : ProbeOrder(SpeedSearch::OnePort)) {
        if (speed != speed_)
            speeds.push_back(speed);
    }
    std::size_t probe = 0;
    for (;;) {
        if (!Pause(timing_.pollMs))
            return false;
        const Probe answer = ProbeUnit(speeds[probe % speeds.size()], QString());
        if (answer == Probe::Answered)
            return true;
        probe = answer == Probe::NoDevice ? 0 : probe + 1;
    }
}

// Opened on the port itself, not through the controller: a missing device is
// the expected answer here, not an error for a message box.
RepeatMode::Probe RepeatMode::ProbeUnit(std::int32_t speed, const QString& unit) {
    SerialPort& port = cont_.CommX1();
    cont_.ClosePort();
    port.setPortName(PortNameOf(port_));
    port.setBaudRate(speed);
    if (!port.open(nullptr))
        return Probe::NoDevice;
    const QString device = port.deviceIdentity();
    if (!unit.isEmpty() && !device.isEmpty() && device != unit) {
        cont_.ClosePort();
        return Probe::OtherDevice;
    }
    port.setRts(true);
    port.setDtr(true);
    const bool answered = cont_.GetModelName(false);
    cont_.ClosePort();
    return answered ? Probe::Answered : Probe::Silent;
}

bool RepeatMode::Pause(std::uint32_t ms) {
    const std::uint32_t start = processClock().tickCount();
    for (;;) {
        pump_.processMessages();
        if (stop_)
            return false;
        const std::uint32_t elapsed = processClock().tickCount() - start;
        if (elapsed >= ms)
            return true;
        pump_.waitForMessages(ms - elapsed);
    }
}

}  // namespace nv7
