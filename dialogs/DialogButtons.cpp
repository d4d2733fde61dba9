#include "dialogs/DialogButtons.h"

#include <QCoreApplication>

namespace nv7 {

void CreateOkCancelButtons(QDialog* dialog, const QString& okCaption, QPushButton*& okButton,
                           QPushButton*& cancelButton) {
    okButton = new QPushButton(okCaption, dialog);
    okButton->setObjectName(QStringLiteral("OKBtn"));
    okButton->setDefault(true);
    cancelButton =
        new QPushButton(QCoreApplication::translate("DialogButtons", "キャンセル"), dialog);
    cancelButton->setObjectName(QStringLiteral("CancelBtn"));
    QObject::connect(okButton, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
}

QHBoxLayout* RightAlignedButtonRow(QPushButton* okButton, QPushButton* cancelButton) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(okButton);
    row->addWidget(cancelButton);
    return row;
}

}  // namespace nv7
