#include "app/MemoLog.h"

#include <QTextCursor>

namespace nv7 {

void MemoLog::clear() {
    lines_ = 0;
    if (memo_)
        memo_->clear();
}

void MemoLog::appendLine(const QString& line) {
    if (!memo_)
        return;
    if (lines_ == 0) {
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
    lines_ += static_cast<int>(line.count(QLatin1Char('\n'))) + 1;
}

}  // namespace nv7
