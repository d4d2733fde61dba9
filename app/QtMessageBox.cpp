#include "app/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace nv7 {

namespace {

QString applicationTitle() {
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("NV7Update") : name;
}

// Over every window of the tool, the search's waiting window included, which
// stays on top itself and would hide the text.
void showOnTop(QMessageBox& box) {
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

}  // namespace

void QtMessageBox::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, parent_);
    showOnTop(box);
}

void QtMessageBox::showError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Yes, parent_);
    // Qt's own caption is English when no translation is installed.
    box.button(QMessageBox::Yes)->setText(QCoreApplication::translate("QtMessageBox", "はい(&Y)"));
    showOnTop(box);
}

}  // namespace nv7
