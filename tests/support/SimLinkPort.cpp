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
    echoed_.clear();
    open_ = true;
    openedIdentity_ = identity_;
    return true;
}

std::int64_t SimLinkPort::write(const std::uint8_t* data, std::size_t count) {
    if (!open_)
        return -1;
    if (echo_ && lineSpeed() > 0) {
        const std::uint64_t step = 10'000'000u / lineSpeed();
        std::uint64_t at = std::max(clock_.now() * 1000,
                                    echoed_.empty() ? std::uint64_t{0} : echoed_.back().atMicros);
        for (std::size_t i = 0; i < count; ++i) {
            at += step;
            echoed_.push_back({at, data[i]});
        }
    }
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
    // The echo and the device's bytes, in the order they reach the port.
    std::vector<nv7sim::ArrivedByte> echoed;
    while (!echoed_.empty() && echoed_.front().atMicros <= clock_.now() * 1000) {
        echoed.push_back(echoed_.front());
        echoed_.pop_front();
    }
    if (!echoed.empty()) {
        std::vector<nv7sim::ArrivedByte> merged(sent.size() + echoed.size());
        std::merge(sent.begin(), sent.end(), echoed.begin(), echoed.end(), merged.begin(),
                   [](const nv7sim::ArrivedByte& a, const nv7sim::ArrivedByte& b) {
                       return a.atMicros < b.atMicros;
                   });
        sent = std::move(merged);
    }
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
    if (!echoed_.empty()) {
        const std::uint64_t ms = (echoed_.front().atMicros + 999) / 1000;
        if (!next || ms < *next)
            next = ms;
    }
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
