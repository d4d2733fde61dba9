#pragma once

#include <QString>
#include <optional>

namespace nv7bench {

// The simulator's account of the time it kept the host waiting for replies
// (nv7sim's "device time" line), in seconds.
struct DeviceSeconds {
    double erase = 0;
    double program = 0;
    double other = 0;
    double total() const { return erase + program + other; }
};

DeviceSeconds operator-(const DeviceSeconds& after, const DeviceSeconds& before);

// "device time: erase S s, program S s, other S s"; nothing for another line.
std::optional<DeviceSeconds> parseDeviceTime(const QString& line);

// A command that nobody answers costs its reply limit: an R/W frame the
// link layer's kReplyLimitMs (the interface-board restart without a board),
// the user boot program's restart the same 1000 ms.
constexpr double kRwReplyLimitSeconds = 1.0;

// What an update could take if the host added nothing: the fixed waits it
// sleeps, the reply limits that expire, every byte's wire time at the speed
// of the moment and the time the device took before it answered.
struct UpdateLimit {
    double sleepSeconds = 0;
    int unanswered = 0;  // frames whose reply limit expired
    double wireSeconds = 0;
    DeviceSeconds device;
    double expiredSeconds() const { return unanswered * kRwReplyLimitSeconds; }
    double seconds() const {
        return sleepSeconds + expiredSeconds() + wireSeconds + device.total();
    }
    // What the host added: the update's wall time over the limit.
    double hostSeconds(double wallSeconds) const { return wallSeconds - seconds(); }
    double ratio(double wallSeconds) const { return wallSeconds / seconds(); }
};

}  // namespace nv7bench
