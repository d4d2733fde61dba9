#pragma once

#include <QString>

namespace nv7 {

// The log panel as the controller sees it.
class LogMemo {
  public:
    virtual ~LogMemo() = default;
    virtual int lineCount() const = 0;
    virtual void clear() = 0;
    virtual void appendLine(const QString& line) = 0;
};

}  // namespace nv7
