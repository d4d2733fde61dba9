#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <functional>

#include "link/SearchProgress.h"

namespace nv7 {

// The waiting window: a label, a Cancel button and a bar in a lowered
// panel. It has no close box and is visible as soon as it is made.
class TGuage1Dlg : public QDialog {
    Q_OBJECT
  public:
    explicit TGuage1Dlg(QWidget* parent = nullptr);

    QFrame* Panel1;
    QLabel* Label1;
    QPushButton* Button1;
    QFrame* Panel2;
    QProgressBar* ProgressBar1;
    int Running = 1;

    void Button1Click() { Running = 0; }

  protected:
    void showEvent(QShowEvent* event) override;
    // Neither Escape nor the window manager ends a search.
    void reject() override {}
};

// The waiting window as a search uses it: one TGuage1Dlg per search, on top,
// with only its label, which also goes to the status bar.
class GuageSearchProgress : public SearchProgress {
  public:
    using StatusText = std::function<void(const QString&)>;
    GuageSearchProgress(QWidget* parent, StatusText statusText);
    ~GuageSearchProgress() override;

    void open(const QString& header) override;
    void setText(const QString& text) override;
    void close() override;

    TGuage1Dlg* Window() const { return window_; }

  private:
    QWidget* parent_;
    StatusText statusText_;
    QPointer<TGuage1Dlg> window_;
};

}  // namespace nv7
