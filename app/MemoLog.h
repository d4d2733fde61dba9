#pragma once

#include <QDateTime>
#include <QPlainTextEdit>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "platform/LogMemo.h"

namespace nv7 {

// SPTMemo as the log both the window and the controller write to. It counts
// lines itself: an empty document and a document holding one empty line
// look the same to the widget.
class MemoLog : public LogMemo {
  public:
    void Attach(QPlainTextEdit* memo) { memo_ = memo; }

    int lineCount() const override { return lines_; }
    void clear() override;
    void appendLine(const QString& line) override;

    // The lines as a saved log shows them: each after the time it was
    // written ("HH:mm:ss.zzz  "), and how long the log spans, in ms.
    // The memo's own lines stay bare.
    QStringList TimedLines() const;
    std::uint64_t SpanMs() const;

  private:
    QPlainTextEdit* memo_ = nullptr;
    int lines_ = 0;
    // When each line came, on the process clock, which tests simulate; the
    // first line's wall-clock time anchors them.
    std::vector<std::uint32_t> ticks_;
    QDateTime firstAt_;
};

}  // namespace nv7
