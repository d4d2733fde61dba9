#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/MessageBox.h"

namespace nv7 {

// Message boxes over the window that owns them.
class QtMessageBox : public MessageBox {
  public:
    explicit QtMessageBox(QWidget* parent = nullptr) : parent_(parent) {}
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;

  private:
    QPointer<QWidget> parent_;
};

}  // namespace nv7
