#pragma once

#include <QString>
#include <cstdint>

namespace nv7 {

// The status bar's line while blocks are erased, written or verified: the
// phase, the gauge's percentage, the count of blocks that carry data and,
// once the rate so far says enough, the time left.
// Times come from the process clock, so tests run it on simulated time.
class BlockProgress {
  public:
    // The line for done of total blocks at nowMs: the gauge's percentage of
    // them and the count of busyDone of busyTotal. A new phase, a new total or
    // done == 0 starts the measurement again. Empty while nothing is done.
    // The time left comes from busyDone of busyTotal, the blocks that take
    // line time: blank blocks are skipped at once, and counting them would
    // make the estimate wrong by the share of blank space in the image.
    QString Update(const QString& phase, std::uint64_t done, std::uint64_t total,
                   std::uint32_t nowMs, std::uint64_t busyDone, std::uint64_t busyTotal);
    QString Update(const QString& phase, std::uint64_t done, std::uint64_t total,
                   std::uint32_t nowMs) {
        return Update(phase, done, total, nowMs, done, total);
    }
    // What follows this phase in the update: blocks at the same rate (the
    // verify after the write) and a time of its own (the speed restore), so
    // that the time left is the whole update's. Kept until Reset.
    void SetRestOfUpdate(std::uint64_t laterBlocks, std::uint64_t laterMs) {
        laterBlocks_ = laterBlocks;
        laterMs_ = laterMs;
    }
    void Reset() {
        running_ = false;
        laterBlocks_ = 0;
        laterMs_ = 0;
    }
    bool Running() const { return running_; }

    // The line time of blocks written at bitRate: one 0x50 frame each
    // (0x50, address, 256 bytes, SUM), 10 bits a byte. What the write will
    // take at least, before its own pace is measured.
    static std::uint64_t WriteLineMs(std::uint64_t blocks, std::int32_t bitRate);

    // "約1分10秒", "約45秒": whole seconds, rounded up.
    static QString RemainingText(std::uint64_t milliseconds);

    // An estimate from fewer blocks or less time swings too much to show.
    static constexpr std::uint64_t kMinBlocks = 3;
    static constexpr std::uint32_t kMinElapsedMs = 2000;

  private:
    bool running_ = false;
    QString phase_;
    std::uint64_t total_ = 0;
    std::uint64_t startDone_ = 0;
    std::uint64_t startBusy_ = 0;
    std::uint32_t startMs_ = 0;
    std::uint64_t laterBlocks_ = 0;
    std::uint64_t laterMs_ = 0;
};

}  // namespace nv7
