#pragma once

#include <QPlainTextEdit>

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

  private:
    QPlainTextEdit* memo_ = nullptr;
    int lines_ = 0;
};

}  // namespace nv7
