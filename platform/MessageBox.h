#pragma once

#include <QString>

namespace nv7 {

// A plain modal message box with one text and an OK button.
class MessageBox {
  public:
    virtual ~MessageBox() = default;
    virtual void showMessage(const QString& text) = 0;
    // The same with the error icon and one button, Yes.
    virtual void showError(const QString& text) { showMessage(text); }
};

}  // namespace nv7
