#include "app/MemoLog.h"

namespace nv7 {

void MemoLog::clear() {
    lines_ = 0;
    if (memo_)
        memo_->clear();
}

void MemoLog::appendLine(const QString& line) {
    if (!memo_)
        return;
    if (lines_ == 0)
        memo_->setPlainText(line);
    else
        memo_->appendPlainText(line);
    lines_ += static_cast<int>(line.count(QLatin1Char('\n'))) + 1;
}

}  // namespace nv7
