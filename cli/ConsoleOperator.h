#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "link/OperatorDisplay.h"
#include "link/SearchProgress.h"
#include "platform/LogMemo.h"

namespace nv7cli {

// What the progress line shows of a step.
struct ProgressState {
    QString title;
    int percent = 0;  // of the blocks counted, when there is a count
    QString address;  // the block address while blocks are written
    // Blocks done of those that carry data (written, read back, erased);
    // no count while none is done.
    std::uint64_t blocksDone = 0;
    std::uint64_t blocksTotal = 0;
    std::optional<std::uint32_t> elapsedMs;  // since the step began
    std::optional<std::uint64_t> leftMs;     // once the rate so far says enough
};

// The progress line: step title, bar, percent, the block address, the block
// count with its total, the time spent and the time left.
QString progressLine(const ProgressState& state);

// "m:ss" of whole seconds, rounded up.
QString minutesSeconds(std::uint64_t milliseconds);

// What the main window shows, on a console: the log panel, the step texts,
// the search's waiting window and the progress of a step. On a terminal the
// progress line is redrawn in place and erased before any other line so
// that lines never mix with it. Elsewhere (a pipe, a file) only whole lines
// are written: the progress line once per tenth of the step, as a step line.
class ConsoleOperator final : public nv7::OperatorDisplay,
                              public nv7::SearchProgress,
                              public nv7::LogMemo {
  public:
    using Writer = std::function<void(const QByteArray&)>;
    using TickSource = std::function<std::uint32_t()>;

    // Writes to standard output, redrawing the bar when it is a terminal.
    ConsoleOperator();
    // Times come from the process clock unless ticks is given.
    ConsoleOperator(Writer writer, bool terminal, TickSource ticks = {});

    // A log line as it is written. The panel's line limit empties nothing
    // already printed; only the count starts again.
    int lineCount() const override { return lines_; }
    void clear() override { lines_ = 0; }
    void appendLine(const QString& line) override;

    // A step text: what a window would show in a label, as "> text".
    void printStep(const QString& text);
    // A line that is neither log nor step, such as the verdict.
    void printLine(const QString& text);

    void setStepTitle(const QString& text) override;
    void setAddressText(const QString& text) override;
    void setGauge(int percent) override;
    void setBlockProgress(std::uint64_t done, std::uint64_t total, std::uint64_t busyDone,
                          std::uint64_t busyTotal) override;
    // The status bar repeats the search header that the waiting window shows.
    void setStatusText(const QString&) override {}
    void setUpdateCommandsEnabled(bool enabled) override { updateCommandsEnabled_ = enabled; }
    void setWindowEnabled(bool) override {}

    void open(const QString& header) override { printStep(header); }
    void setText(const QString& text) override { printStep(text); }
    void close() override {}

    bool updateCommandsEnabled() const { return updateCommandsEnabled_; }
    // Every log line of the run, for a saved log; the panel's limit empties none.
    const QStringList& loggedLines() const { return logged_; }

  private:
    void write(const QString& text);
    void eraseBar();
    void drawBar();
    ProgressState progress() const;
    void estimateTimeLeft();
    void emitProgress();
    // The time left as it stands at now: the last estimate, less the time since.
    std::optional<std::uint64_t> timeLeftAt(std::uint32_t now) const;

    Writer writer_;
    TickSource ticks_;
    bool terminal_ = false;
    bool barShown_ = false;
    int lines_ = 0;
    QStringList logged_;
    QString title_;
    QString address_;
    int percent_ = 0;
    std::uint64_t blocksDone_ = 0;
    std::uint64_t blocksTotal_ = 0;
    std::uint32_t stepStartMs_ = 0;
    bool counting_ = false;  // the step reports a block count: its percentage is shown
    std::optional<std::uint64_t> leftMs_;
    std::uint32_t leftAtMs_ = 0;
    int printedTenth_ = -1;  // off a terminal: the last tenth of the step printed
    std::optional<std::uint32_t> lastEventMs_;  // the stream's last progress event
    bool updateCommandsEnabled_ = true;
};

}  // namespace nv7cli
