#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace nv7 {

// The OK and キャンセル buttons every settings dialog has: OK is the default
// button and accepts, キャンセル rejects. okCaption is the form's own caption
// ("OK", "設定", "Open").
void CreateOkCancelButtons(QDialog* dialog, const QString& okCaption, QPushButton*& okButton,
                           QPushButton*& cancelButton);

// The two buttons at the right end of a row.
QHBoxLayout* RightAlignedButtonRow(QPushButton* okButton, QPushButton* cancelButton);

}  // namespace nv7
