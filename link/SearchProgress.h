#pragma once

#include <QString>

namespace nv7 {

// The waiting window that a search shows: on top, without buttons or bar,
// captioned "しばらくお待ちください", its label naming what is being tried.
class SearchProgress {
  public:
    virtual ~SearchProgress() = default;
    virtual void open(const QString& header) = 0;
    virtual void setText(const QString& text) = 0;
    virtual void close() = 0;
};

}  // namespace nv7
