#include "flows/BlockProgress.h"

#include <QCoreApplication>

namespace nv7 {

std::uint64_t BlockProgress::WriteLineMs(std::uint64_t blocks, std::int32_t bitRate) {
    constexpr std::uint64_t kFrameBits = (1 + 4 + 256 + 1) * 10;
    if (bitRate <= 0)
        return 0;
    return blocks * kFrameBits * 1000 / static_cast<std::uint64_t>(bitRate);
}

QString BlockProgress::RemainingText(std::uint64_t milliseconds) {
    const std::uint64_t seconds = (milliseconds + 999) / 1000;
    if (seconds < 60)
        return QCoreApplication::translate("BlockProgress", "約%1秒").arg(seconds);
    return QCoreApplication::translate("BlockProgress", "約%1分%2秒")
        .arg(seconds / 60)
        .arg(seconds % 60);
}

QString BlockProgress::Update(const QString& phase, std::uint64_t done, std::uint64_t total,
                              std::uint32_t nowMs, std::uint64_t busyDone,
                              std::uint64_t busyTotal) {
    if (!running_ || done == 0 || phase != phase_ || total != total_ || done < startDone_ ||
        busyDone < startBusy_) {
        running_ = true;
        phase_ = phase;
        total_ = total;
        startDone_ = done;
        startBusy_ = busyDone;
        startMs_ = nowMs;
    }
    if (done == 0 || total == 0)
        return QString();
    // The percentage is the gauge's own figure, over every block of the area;
    // the count beside it is of the blocks that carry data, which is what the
    // operator waits for. Where the two counts differ the count says so.
    const std::uint64_t percent = done * 100 / total;
    QString line =
        busyTotal == total
            ? QCoreApplication::translate("BlockProgress", "%1 %2%  (%3/%4 ブロック)")
            : QCoreApplication::translate("BlockProgress", "%1 %2%  (データ %3/%4 ブロック)");
    line = line.arg(phase).arg(percent).arg(busyDone).arg(busyTotal);
    // The tick count wraps at 2^32; unsigned subtraction still gives the span.
    const std::uint32_t elapsed = nowMs - startMs_;
    const std::uint64_t measured = busyDone - startBusy_;
    if (done < total && busyDone < busyTotal && measured >= kMinBlocks &&
        elapsed >= kMinElapsedMs) {
        const std::uint64_t left =
            std::uint64_t{elapsed} * (busyTotal - busyDone + laterBlocks_) / measured + laterMs_;
        line += QCoreApplication::translate("BlockProgress", "  残り %1").arg(RemainingText(left));
    }
    return line;
}

}  // namespace nv7
