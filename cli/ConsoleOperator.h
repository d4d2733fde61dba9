#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "link/OperatorDisplay.h"
#include "link/SearchProgress.h"
#include "platform/LogMemo.h"

namespace nv7cli {

// The progress line of a terminal: step title, bar, percent and, while
// blocks are written, the block address and how many blocks have gone.
QString progressLine(const QString& title, int percent, const QString& address, int blocks);

// What the main window shows, on a console: the log panel, the step texts,
// the search's waiting window and, on a terminal, a progress bar redrawn in
// place. The bar is erased before any other line so that lines never mix
// with it. Elsewhere (a pipe, a file) only whole lines are written.
class ConsoleOperator final : public nv7::OperatorDisplay,
                              public nv7::SearchProgress,
                              public nv7::LogMemo {
  public:
    using Writer = std::function<void(const QByteArray&)>;

    // Writes to standard output; a bar only when it is a terminal.
    ConsoleOperator();
    ConsoleOperator(Writer writer, bool terminal);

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

    Writer writer_;
    bool terminal_ = false;
    bool barShown_ = false;
    int lines_ = 0;
    QStringList logged_;
    QString title_;
    QString address_;
    int percent_ = 0;
    int blocks_ = 0;
    bool updateCommandsEnabled_ = true;
};

}  // namespace nv7cli
