/*
 * Stands between a port's user and the real port, passing calls inward and notifications outward.
 * While counting is on, it also records openings, writes and reads with their times. startCounting
 * clears the account, so it has to come before the traffic to be measured; after stopCounting the
 * figures stay readable until the next start.
 */
#include "bench/CountingPort.h"

namespace nv7bench {

CountingPort::CountingPort(std::unique_ptr<nv7::SerialPort> inner) : inner_(std::move(inner)) {
    // The controller installs its handlers on this port; the real port's
    // notifications have to reach them through it.
    inner_->setBytesReceivedHandler([this](std::size_t count) { notifyBytesReceived(count); });
    inner_->setLineErrorHandler([this](nv7::LineErrors errors) { notifyLineError(errors); });
}

bool CountingPort::open(QString* reason) {
    const Clock::time_point began = Clock::now();
    const bool opened = inner_->open(reason);
    // A failed attempt is recorded too, since it took its time as well.
    if (counting_)
        openings_.push_back({began, Clock::now()});
    return opened;
}

std::int64_t CountingPort::write(const std::uint8_t* data, std::size_t count) {
    const Clock::time_point began = Clock::now();
    const std::int64_t written = inner_->write(data, count);
    // Counts what the port accepted, which may be less than count. A positive result also means
    // that data[0] exists.
    if (counting_ && written > 0) {
        sent_ += static_cast<std::uint64_t>(written);
        transfers_.push_back({began, Clock::now(), static_cast<std::size_t>(written), true,
                              inner_->baudRate(), data[0]});
    }
    return written;
}

std::size_t CountingPort::read(std::uint8_t* data, std::size_t count) {
    const std::size_t got = inner_->read(data, count);
    if (counting_ && got > 0) {
        received_ += got;
        const Clock::time_point now = Clock::now();
        transfers_.push_back({now, now, got, false, inner_->baudRate(), data[0]});
    }
    return got;
}

double CountingPort::wireSeconds() const {
    double seconds = 0;
    // 960 bytes at 9600 bits per second make 1 second. Each transfer carries its own speed, so a
    // change of speed in between is accounted for.
    for (const Transfer& t : transfers_)
        seconds += static_cast<double>(t.count) * 10.0 / t.bitsPerSecond;
    return seconds;
}

void CountingPort::startCounting() {
    sent_ = received_ = 0;
    openings_.clear();
    transfers_.clear();
    counting_ = true;
}

}  // namespace nv7bench
