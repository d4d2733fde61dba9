#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <functional>

#include "dialogs/LogFileChoice.h"

namespace nv7 {

// One port's log of its last unit, whole and read-only, with the main
// window's save: the same writer, the same header.
class TTileLogDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TTileLogDlg(QWidget* parent = nullptr);

    void SetLog(const QString& portName, const QStringList& lines);
    QString PortName() const { return portName_; }

    // Asks where to save, suggesting a path; empty when cancelled. Empty: the
    // file dialog. Tests answer without a dialog.
    void SetChooseLogFile(LogFileChooser choose) { chooseLogFile_ = std::move(choose); }

    QPlainTextEdit* LogMemo;
    // Where the file went, or why it was not written.
    QLabel* SaveResultLabel;
    QPushButton* SaveBtn;
    QPushButton* CloseBtn;

    void SaveBtnClick();

  private:
    QString portName_;
    QStringList lines_;
    LogFileChooser chooseLogFile_;
};

}  // namespace nv7
