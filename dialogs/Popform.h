#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace nv7 {

// A modal message with two lines and OK, on top of everything.
class TPopformDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TPopformDlg(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Button1;
};

// Asks the operator to power-cycle the R/W and waits for OK.
void AskPowerCycle(QWidget* parent);

}  // namespace nv7
