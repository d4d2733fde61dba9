#include "SimLinkPort.h"

#include <algorithm>

#include "support/FakeServices.h"

namespace nv7test {

std::uint32_t SimLinkPort::lineSpeed() const {
    // 0 is a speed no device listens at: what a parity mismatch amounts to.
    return parity_ == nv7::Parity::None ? static_cast<std::uint32_t>(baud_) : 0;
}

bool SimLinkPort::open(QString* reason) {
    if ((!names_.isEmpty() && !names_.contains(name_)) || device_.lineDropped() || !pathPresent_) {
        if (reason)
            *reason = QStringLiteral("no such device: %1").arg(name_);
        return false;
    }
    // Whatever the device sent while the port was closed is gone.
    device_.hostRead(lineSpeed(), clock_.now());
    line_.clear();
    arrived_.clear();
    open_ = true;
    openedIdentity_ = identity_;
    return true;
}

std::int64_t SimLinkPort::write(const std::uint8_t* data, std::size_t count) {
    if (!open_)
        return -1;
    if (!attached_ || !pathPresent_)
        return static_cast<std::int64_t>(count);
    device_.hostWrite(data, count, lineSpeed(), clock_.now());
    return static_cast<std::int64_t>(count);
}

std::size_t SimLinkPort::read(std::uint8_t* data, std::size_t count) {
    std::size_t n = std::min(count, arrived_.size());
    std::copy_n(arrived_.begin(), n, data);
    arrived_.erase(arrived_.begin(), arrived_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

void SimLinkPort::setPathPresent(bool present) {
    pathPresent_ = present;
    if (!present)
        deliverDue();
}

void SimLinkPort::deliverDue() {
    std::vector<nv7sim::ArrivedByte> sent = device_.hostReadTimed(lineSpeed(), clock_.now());
    if (attached_ && pathPresent_)
        line_.arrive(sent);
    if (open_ && (device_.lineDropped() || !pathPresent_)) {
        open_ = false;
        arrived_.clear();
        line_.clear();
        notifyLineError(nv7::LineErrorIO);
        return;
    }
    const std::vector<std::uint8_t> bytes = line_.handOver(clock_.now() * 1000);
    if (!open_ || bytes.empty())
        return;
    arrived_.insert(arrived_.end(), bytes.begin(), bytes.end());
    notifyBytesReceived(bytes.size());
}

std::optional<std::uint64_t> SimLinkPort::nextEventMs() const {
    std::optional<std::uint64_t> next = device_.nextOutputTime();
    if (const auto handOver = line_.nextHandOverMicros()) {
        const std::uint64_t ms = (*handOver + 999) / 1000;
        if (!next || ms < *next)
            next = ms;
    }
    return next;
}

void SimLinkPump::waitForMessages(std::uint32_t ms) {
    if (plainPause) {
        clock_.advance(ms);
        return;
    }
    pauseUntilWoken(
        clock_, ms, woken_, [this] { port_.deliverDue(); }, [this] { return port_.nextEventMs(); });
}

}  // namespace nv7test
