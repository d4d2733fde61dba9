#include "dialogs/Popform.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dialogs/Fonts.h"

namespace nv7 {

TPopformDlg::TPopformDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("PopformDlg"));
    setWindowTitle(QStringLiteral("PopformDlg"));
    const QFont font = DesignFont(kPGothicFamily, 21);
    Label1 = new QLabel(QStringLiteral("Label1"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(font);
    Label2 = new QLabel(QStringLiteral("Label1"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(font);

    auto* bottom = new QFrame(this);
    Button1 = new QPushButton(QStringLiteral("OK"), bottom);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout(bottom);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 8);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(bottom);
    setModal(true);
}

void AskPowerCycle(QWidget* parent) {
    TPopformDlg dialog(parent);
    dialog.setWindowTitle(TPopformDlg::tr("電源再投入"));
    dialog.Label1->setText(TPopformDlg::tr("R/Wの電源を入れ直してください。"));
    dialog.Label2->setText(TPopformDlg::tr("電源再投入後OKを押してください。"));
    dialog.exec();
}

}  // namespace nv7
