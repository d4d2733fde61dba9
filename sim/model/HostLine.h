#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <vector>

namespace nv7sim {

// How the host's serial adapter hands received bytes to the host.
struct LineShape {
    // 0: every byte as soon as it has crossed the wire (a native UART, a
    // low-latency adapter). Otherwise an adapter's latency timer: bytes wait
    // until burstBytes are buffered or latencyMs have passed since the first.
    std::uint32_t latencyMs = 0;
    std::uint32_t burstBytes = 62;  // a full-speed USB adapter's packet payload
    // Splits every hand-over at random points and holds the later pieces back
    // by up to 2 ms, as a busy host or a USB bus does. Seeded: runs repeat.
    bool jitter = false;
    std::uint32_t seed = 1;
};

// A byte that has crossed the wire to the host's side, and when.
struct ArrivedByte {
    std::uint64_t atMicros;
    std::uint8_t byte;
};

// The host's end of the line: bytes come in off the wire with their times and
// leave in the pieces, and at the moments, that the adapter hands them over.
// Order is kept; no byte is handed over before it arrived.
class HostLine {
  public:
    explicit HostLine(LineShape shape = {});

    const LineShape& shape() const { return shape_; }
    void arrive(const std::vector<ArrivedByte>& bytes);
    // Everything handed over by nowMicros, in order.
    std::vector<std::uint8_t> handOver(std::uint64_t nowMicros);
    // When the next piece is handed over, as far as the bytes in so far tell.
    std::optional<std::uint64_t> nextHandOverMicros() const;
    // The port was closed or reopened: whatever waited is gone.
    void clear();

  private:
    void releaseDue(std::uint64_t nowMicros);
    void release(std::size_t count, std::uint64_t atMicros);
    std::optional<std::uint64_t> adapterDueMicros() const;

    struct Scheduled {
        std::uint64_t dueMicros;
        std::uint8_t byte;
    };

    LineShape shape_;
    std::deque<ArrivedByte> buffered_;  // in the adapter, not yet released
    std::deque<Scheduled> released_;    // on their way to the host
    std::mt19937 random_;
};

}  // namespace nv7sim
