#include "cli/ConsoleOperator.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <algorithm>

#include "cli/ConsoleServices.h"
#include "cli/EventStream.h"
#include "flows/BlockProgress.h"
#include "platform/Clock.h"
#include "platform/Terminal.h"

namespace nv7cli {

namespace {

constexpr int kBarWidth = 30;
// The shortest time between two progress events of the stream.
constexpr std::uint32_t kProgressEventMs = 250;
// Back to the start of the line and clear it (ECMA-48 EL).
const char kEraseLine[] = "\r\x1b[K";

}  // namespace

QString minutesSeconds(std::uint64_t milliseconds) {
    const std::uint64_t seconds = (milliseconds + 999) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString progressLine(const ProgressState& state) {
    const int clamped = std::clamp(state.percent, 0, 100);
    const int filled = clamped * kBarWidth / 100;
    QString line = state.title.isEmpty() ? QString() : state.title + QLatin1Char(' ');
    line += QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
            QString(kBarWidth - filled, QLatin1Char('.')) + QLatin1Char(']');
    line += QStringLiteral(" %1%").arg(clamped, 3);
    if (!state.address.isEmpty())
        line += QStringLiteral("  ") + state.address;
    if (state.blocksDone > 0) {
        line += QStringLiteral("  ") + QCoreApplication::translate("ConsoleOperator", "block %1/%2")
                                           .arg(state.blocksDone)
                                           .arg(state.blocksTotal);
    }
    if (state.elapsedMs) {
        line += QStringLiteral("  ") + QCoreApplication::translate("ConsoleOperator", "%1 elapsed")
                                           .arg(minutesSeconds(*state.elapsedMs));
    }
    if (state.leftMs) {
        line += QStringLiteral("  ") + QCoreApplication::translate("ConsoleOperator", "%1 left")
                                           .arg(minutesSeconds(*state.leftMs));
    }
    return line;
}

ConsoleOperator::ConsoleOperator()
    : ConsoleOperator(writeStandardOutput, nv7::StandardOutputIsTerminal()) {}

ConsoleOperator::ConsoleOperator(Writer writer, bool terminal, TickSource ticks)
    : writer_(std::move(writer)), ticks_(std::move(ticks)), terminal_(terminal) {
    if (!ticks_)
        ticks_ = [] { return nv7::processClock().tickCount(); };
}

void ConsoleOperator::appendLine(const QString& line) {
    if (EventStream::On())
        EventStream::EmitText(QStringLiteral("log"), line);
    else
        printLine(line);
    logged_ << line;
    ++lines_;
}

void ConsoleOperator::printStep(const QString& text) {
    if (EventStream::On()) {
        if (!text.isEmpty())
            EventStream::EmitText(QStringLiteral("step"), text);
        return;
    }
    if (!text.isEmpty())
        printLine(QStringLiteral("> ") + text);
}

void ConsoleOperator::printLine(const QString& text) {
    if (EventStream::On()) {
        nv7cli::printLine(text);
        return;
    }
    eraseBar();
    write(text + QLatin1Char('\n'));
}

// A new step starts its own block count.
void ConsoleOperator::setStepTitle(const QString& text) {
    if (text == title_)
        return;
    eraseBar();
    title_ = text;
    address_.clear();
    percent_ = 0;
    blocksDone_ = 0;
    blocksTotal_ = 0;
    counting_ = false;
    leftMs_.reset();
    stepStartMs_ = ticks_();
    printedTenth_ = -1;
    lastEventMs_.reset();
    // A step with a title has a bar; an empty title ends it.
    EventStream::EmitText(QStringLiteral("phase"), text);
}

void ConsoleOperator::setAddressText(const QString& text) {
    if (text == address_)
        return;
    address_ = text;
    drawBar();
}

// One figure: the percentage, the count and the time left are all of the
// blocks that take line time. Those are what the operator waits for; the
// gauge's figure over every address of the area would stand still at the
// end of the data and run through the blank rest at once.
void ConsoleOperator::setBlockProgress(std::uint64_t done, std::uint64_t total,
                                       std::uint64_t busyDone, std::uint64_t busyTotal) {
    (void)done;
    (void)total;
    const bool changed = busyDone != blocksDone_ || busyTotal != blocksTotal_ || !counting_;
    // A count that starts again (a new total, fewer done) is measured afresh.
    if (busyTotal != blocksTotal_ || busyDone < blocksDone_)
        leftMs_.reset();
    counting_ = true;
    blocksDone_ = busyDone;
    blocksTotal_ = busyTotal;
    percent_ = busyTotal == 0 ? 0 : static_cast<int>(busyDone * 100 / busyTotal);
    if (changed)
        estimateTimeLeft();
    if (EventStream::On()) {
        if (changed)
            emitProgress();
        return;
    }
    if (terminal_) {
        if (changed)
            drawBar();
        return;
    }
    const int tenth = std::clamp(percent_, 0, 100) / 10;
    if (title_.isEmpty() || tenth == printedTenth_)
        return;
    printedTenth_ = tenth;
    printStep(progressLine(progress()));
}

// The gauge's own figure shows only in a step without a block count; in one
// with a count, the count's percentage stands in for it.
void ConsoleOperator::setGauge(int percent) {
    if (counting_)
        return;
    if (percent == percent_ && barShown_)
        return;
    percent_ = percent;
    drawBar();
}

// The rate over the blocks so far, once enough of them have gone; the time
// shown never rises: a slower stretch holds it where it is until the rate
// catches up with it.
void ConsoleOperator::estimateTimeLeft() {
    const std::uint32_t now = ticks_();
    // The tick count wraps at 2^32; unsigned subtraction still gives the span.
    const std::uint32_t elapsed = now - stepStartMs_;
    if (blocksDone_ >= blocksTotal_) {
        leftMs_.reset();
        return;
    }
    if (blocksDone_ < nv7::BlockProgress::kMinBlocks || elapsed < nv7::BlockProgress::kMinElapsedMs)
        return;
    std::uint64_t left = std::uint64_t{elapsed} * (blocksTotal_ - blocksDone_) / blocksDone_;
    if (const auto shown = timeLeftAt(now))
        left = std::min(left, *shown);
    leftMs_ = left;
    leftAtMs_ = now;
}

std::optional<std::uint64_t> ConsoleOperator::timeLeftAt(std::uint32_t now) const {
    if (!leftMs_)
        return std::nullopt;
    const std::uint32_t since = now - leftAtMs_;
    return *leftMs_ > since ? *leftMs_ - since : 0;
}

void ConsoleOperator::write(const QString& text) {
    writer_(text.toUtf8());
}

void ConsoleOperator::eraseBar() {
    if (!barShown_)
        return;
    writer_(QByteArray(kEraseLine));
    barShown_ = false;
}

// Only a titled step (erase, write) has a bar; the closing gauge reset
// after the verdict must not leave one behind.
void ConsoleOperator::drawBar() {
    if (!terminal_ || title_.isEmpty())
        return;
    writer_(QByteArray(kEraseLine) + progressLine(progress()).toUtf8());
    barShown_ = true;
}

// At most a few lines a second, and always the last block: the supervisor
// redraws a bar, it needs no line per block.
void ConsoleOperator::emitProgress() {
    const std::uint32_t now = ticks_();
    if (lastEventMs_ && now - *lastEventMs_ < kProgressEventMs && blocksDone_ < blocksTotal_)
        return;
    lastEventMs_ = now;
    QJsonObject fields{{QStringLiteral("title"), title_},
                       {QStringLiteral("done"), static_cast<qint64>(blocksDone_)},
                       {QStringLiteral("total"), static_cast<qint64>(blocksTotal_)},
                       {QStringLiteral("percent"), std::clamp(percent_, 0, 100)}};
    if (const auto left = timeLeftAt(now))
        fields.insert(QStringLiteral("left_s"), static_cast<qint64>((*left + 999) / 1000));
    EventStream::Emit(QStringLiteral("progress"), fields);
}

ProgressState ConsoleOperator::progress() const {
    ProgressState state;
    state.title = title_;
    state.percent = percent_;
    state.address = address_;
    state.blocksDone = blocksDone_;
    state.blocksTotal = blocksTotal_;
    const std::uint32_t now = ticks_();
    // The tick count wraps at 2^32; unsigned subtraction still gives the span.
    state.elapsedMs = now - stepStartMs_;
    state.leftMs = timeLeftAt(now);
    return state;
}

}  // namespace nv7cli
