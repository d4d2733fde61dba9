#include "sim/model/HostLine.h"

#include <algorithm>

namespace nv7sim {

namespace {
constexpr std::uint64_t kMaxJitterMicros = 2000;
}

HostLine::HostLine(LineShape shape) : shape_(shape), random_(shape.seed) {
    if (shape_.burstBytes == 0)
        shape_.burstBytes = 1;
}

void HostLine::arrive(const std::vector<ArrivedByte>& bytes) {
    buffered_.insert(buffered_.end(), bytes.begin(), bytes.end());
}

void HostLine::clear() {
    buffered_.clear();
    released_.clear();
}

// When the adapter lets go of the bytes at the front: at once without a
// latency timer; else when the burst is full or the timer has run out.
std::optional<std::uint64_t> HostLine::adapterDueMicros() const {
    if (buffered_.empty())
        return std::nullopt;
    if (shape_.latencyMs == 0)
        return buffered_.front().atMicros;
    const std::uint64_t timer = buffered_.front().atMicros + shape_.latencyMs * 1000ull;
    if (buffered_.size() >= shape_.burstBytes)
        return std::min(timer, buffered_[shape_.burstBytes - 1].atMicros);
    return timer;
}

void HostLine::releaseDue(std::uint64_t nowMicros) {
    for (;;) {
        const std::optional<std::uint64_t> due = adapterDueMicros();
        if (!due || *due > nowMicros)
            return;
        std::size_t count = 1;
        if (shape_.latencyMs > 0) {
            // Everything in by the moment of release goes, up to a burst.
            count = 0;
            while (count < buffered_.size() && count < shape_.burstBytes &&
                   buffered_[count].atMicros <= *due)
                ++count;
        }
        release(count, *due);
    }
}

// With jitter, the hand-over splits at random points and each later piece
// comes a little after the one before, at most 2 ms after the release.
void HostLine::release(std::size_t count, std::uint64_t atMicros) {
    std::uint64_t last = released_.empty() ? 0 : released_.back().dueMicros;
    std::uint64_t held = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (shape_.jitter && random_() % 4 == 0)
            held = std::min<std::uint64_t>(held + random_() % 700, kMaxJitterMicros);
        last = std::max(last, atMicros + held);
        released_.push_back({last, buffered_.front().byte});
        buffered_.pop_front();
    }
}

std::vector<std::uint8_t> HostLine::handOver(std::uint64_t nowMicros) {
    releaseDue(nowMicros);
    std::vector<std::uint8_t> bytes;
    while (!released_.empty() && released_.front().dueMicros <= nowMicros) {
        bytes.push_back(released_.front().byte);
        released_.pop_front();
    }
    return bytes;
}

std::optional<std::uint64_t> HostLine::nextHandOverMicros() const {
    std::optional<std::uint64_t> next;
    if (!released_.empty())
        next = released_.front().dueMicros;
    if (const std::optional<std::uint64_t> due = adapterDueMicros()) {
        if (!next || *due < *next)
            next = *due;
    }
    return next;
}

}  // namespace nv7sim
