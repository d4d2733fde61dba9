#pragma once

#include <QString>

#include "platform/LogMemo.h"
#include "platform/MessageBox.h"

namespace nv7cli {

// Writes bytes to standard output. A write that fails (a pipe whose reader
// has gone, a full disk) stops standard output for the rest of the run and
// is told once on standard error; the caller goes on.
void writeStandardOutput(const QByteArray& bytes);
// Whether a write to standard output has failed in this run.
bool standardOutputIsLost();

// Writes one line to standard output or standard error, UTF-8 encoded.
void printLine(const QString& line);
void printError(const QString& line);

// The log panel of the command line: every line goes to standard output as
// it is written. Emptying the panel at its line limit clears nothing already
// printed; only the count starts again.
class ConsoleMemo final : public nv7::LogMemo {
  public:
    int lineCount() const override { return lines_; }
    void clear() override { lines_ = 0; }
    void appendLine(const QString& line) override;

  private:
    int lines_ = 0;
};

// Message boxes of the command line: the text goes to standard error and
// nothing waits for an operator.
class ConsoleMessageBox final : public nv7::MessageBox {
  public:
    void showMessage(const QString& text) override { printError(text); }
};

}  // namespace nv7cli
