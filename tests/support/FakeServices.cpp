/*
 * Plays the device end of a serial link on a simulated clock. A write queues its reply with a due
 * time; pumping puts due replies on the line model with arrival times per byte, collects what the
 * line hands over into a buffer and notifies the listener, which reads from there. Waiting moves
 * the clock from event to event and pumps at each stop.
 */
#include "support/FakeServices.h"

#include <algorithm>

namespace nv7test {

nv7::AccessSettings demoAccessSettings() {
    return nv7::parseAccessSettings(
        "[access]\nProgramModeCode=NV7PROG01\nIdCode1=NV7-ID-CODE-0001\nIdCode2=NV7-ID-CODE-0002\n",
        QStringLiteral("demo"));
}

bool ScriptedPort::open(QString* reason) {
    ++opens;
    if (failOpen || failOpenPorts.contains(name_)) {
        if (reason)
            *reason = QStringLiteral("scripted open failure");
        return false;
    }
    open_ = true;
    return true;
}

std::int64_t ScriptedPort::write(const std::uint8_t* data, std::size_t count) {
    writes.emplace_back(data, data + count);
    writeTimes.push_back(clock_.now());
    if (echo)
        pending_.push_back({clock_.now(), writes.back()});
    // An empty scripted reply still uses up its entry, so the responder is not asked and the write
    // meets silence.
    if (!script_.empty()) {
        Scripted next = std::move(script_.front());
        script_.pop_front();
        if (!next.bytes.empty())
            pending_.push_back({clock_.now() + next.delayMs, next.bytes});
    } else if (responder) {
        Bytes reply = responder(writes.back(), baud_);
        if (!reply.empty())
            pending_.push_back({clock_.now() + 5, std::move(reply)});
    }
    return static_cast<std::int64_t>(count);
}

std::size_t ScriptedPort::read(std::uint8_t* data, std::size_t count) {
    // Bytes beyond count stay buffered for the next read.
    const std::size_t n = std::min(count, arrived_.size());
    std::copy(arrived_.begin(), arrived_.begin() + static_cast<std::ptrdiff_t>(n), data);
    arrived_.erase(arrived_.begin(), arrived_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

// Replies whose time has come start across the wire, one after the other.
void ScriptedPort::putDueOnLine() {
    const std::uint64_t now = clock_.now();
    auto due = std::stable_partition(pending_.begin(), pending_.end(),
                                     [&](const Pending& p) { return p.due <= now; });
    std::vector<Pending> starting(pending_.begin(), due);
    pending_.erase(pending_.begin(), due);
    // Both stable steps keep queueing order for equal due times, so an echo stays ahead of a reply
    // with no delay.
    std::stable_sort(starting.begin(), starting.end(),
                     [](const Pending& a, const Pending& b) { return a.due < b.due; });
    // Ten bit times per byte, cut to whole microseconds: 9600 bps gives 1041.
    const std::uint64_t byteMicros =
        baud_ > 0 ? 10'000'000u / static_cast<std::uint32_t>(baud_) : 0;
    for (const Pending& reply : starting) {
        // A reply waits until the line is free. At 9600 bps, three bytes due at 5 ms arrive at
        // 6041, 7082 and 8123 µs; a reply due at 6 ms then starts from 8123.
        std::uint64_t at = std::max(reply.due * 1000, lineFreeMicros_);
        std::vector<nv7sim::ArrivedByte> bytes;
        for (std::uint8_t byte : reply.bytes) {
            at += reply.wireTimed ? byteMicros : 0;
            bytes.push_back({at, byte});
        }
        if (reply.wireTimed)
            lineFreeMicros_ = at;
        line_.arrive(bytes);
    }
}

void ScriptedPort::processMessages() {
    if (!open_)
        return;
    putDueOnLine();
    const Bytes delivered = line_.handOver(clock_.now() * 1000);
    if (delivered.empty())
        return;
    arrived_.insert(arrived_.end(), delivered.begin(), delivered.end());
    // The count includes bytes left unread from earlier deliveries.
    notifyBytesReceived(arrived_.size());
}

std::optional<std::uint64_t> ScriptedPort::nextEventMs() const {
    std::optional<std::uint64_t> next;
    for (const Pending& p : pending_) {
        if (!next || p.due < *next)
            next = p.due;
    }
    if (const auto handOver = line_.nextHandOverMicros()) {
        // Rounded up, since at 8 ms a hand-over due at 8123 µs would not have come yet; 9 ms
        // covers it.
        const std::uint64_t ms = (*handOver + 999) / 1000;
        if (!next || ms < *next)
            next = ms;
    }
    return next;
}

void ScriptedPort::waitForMessages(std::uint32_t ms) {
    if (plainPause || !open_) {
        clock_.advance(ms);
        return;
    }
    pauseUntilWoken(
        clock_, ms, woken_, [this] { processMessages(); }, [this] { return nextEventMs(); });
}

void pauseUntilWoken(nv7::SimulatedClock& clock, std::uint32_t ms, bool& woken,
                     const std::function<void()>& deliver,
                     const std::function<std::optional<std::uint64_t>()>& nextEventMs) {
    // Bytes handed in since the last pause, or due now, end it at once.
    deliver();
    const std::uint64_t end = clock.now() + ms;
    while (!woken && clock.now() < end) {
        const std::optional<std::uint64_t> next = nextEventMs();
        // Moves at least 1 ms, so an event already due that woke nobody cannot stall the loop.
        const std::uint64_t step = next ? std::max(*next, clock.now() + 1) : end;
        clock.advance(std::min(step, end) - clock.now());
        deliver();
    }
    // Cleared for the next pause, which this wake would otherwise end at once.
    woken = false;
}

}  // namespace nv7test
