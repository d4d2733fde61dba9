#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace nv7 {

// The product version that the build carries (the project version).
QString GetProductVersion();

// "ﾊﾞｰｼﾞｮﾝ情報": product name and version. Made once at start and shown
// modally on request.
class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QLabel* Comments;
    QPushButton* OKButton;

  protected:
    void showEvent(QShowEvent* event) override;
};

// The program's icon, drawn rather than shipped as a file.
QIcon ProgramIconImage();

}  // namespace nv7
