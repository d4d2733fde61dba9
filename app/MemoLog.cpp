/*
 * Writes log lines into the memo and stamps each with the process clock, so that a saved log can
 * show when it came. The line count, the stamps and the memo's text advance together in appendLine
 * and are reset together by clear.
 */
#include "app/MemoLog.h"

#include <QTextCursor>

#include "platform/Clock.h"

namespace nv7 {

void MemoLog::clear() {
    lines_ = 0;
    ticks_.clear();
    if (memo_)
        memo_->clear();
}

void MemoLog::appendLine(const QString& line) {
    if (!memo_)
        return;
    if (lines_ == 0) {
        // The first line replaces the whole text; inserting a block would leave an empty line
        // above it.
        memo_->setPlainText(line);
    } else {
        // appendPlainText drops an empty text; a log keeps its empty lines.
        QTextCursor end(memo_->document());
        end.movePosition(QTextCursor::End);
        end.insertBlock();
        end.insertText(line);
    }
    memo_->moveCursor(QTextCursor::End);
    memo_->ensureCursorVisible();
    const int added = static_cast<int>(line.count(QLatin1Char('\n'))) + 1;
    lines_ += added;
    const std::uint32_t now = processClock().tickCount();
    if (ticks_.empty())
        firstAt_ = QDateTime::currentDateTime();
    // A text with two line breaks adds three equal stamps, one for each memo line.
    ticks_.insert(ticks_.end(), static_cast<std::size_t>(added), now);
}

QStringList MemoLog::TimedLines() const {
    QStringList lines;
    if (!memo_ || lines_ == 0)
        return lines;
    const QStringList texts = memo_->toPlainText().split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // The tick count wraps; the unsigned difference still gives the span.
        const std::uint32_t since =
            static_cast<std::size_t>(i) < ticks_.size() ? ticks_[i] - ticks_.front() : 0;
        lines << firstAt_.addMSecs(since).toString(QStringLiteral("HH:mm:ss.zzz")) +
                     QStringLiteral("  ") + texts[i];
    }
    return lines;
}

std::uint64_t MemoLog::SpanMs() const {
    // The subtraction wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    return ticks_.empty() ? 0 : static_cast<std::uint32_t>(ticks_.back() - ticks_.front());
}

}  // namespace nv7
