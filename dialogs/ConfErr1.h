#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

namespace nv7 {

// "書き込みエラー時の設定": the re-write switch and what to do after a
// failed write or verify. Its caller presets and reads CBReWrite.
class TConfErrDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TConfErrDlg(QWidget* parent = nullptr);

    QCheckBox* CBReWrite;
    QPlainTextEdit* Memo1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

}  // namespace nv7
