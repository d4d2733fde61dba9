#include "dialogs/LogFileChoice.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace nv7 {

QString ChooseLogFile(QWidget* parent, const LogFileChooser& chooser, const QString& suggested) {
    if (chooser)
        return chooser(parent, suggested);
    return QFileDialog::getSaveFileName(
        parent, QCoreApplication::translate("nv7::TRXProgAppForm", "ログを保存"), suggested,
        QCoreApplication::translate("nv7::TRXProgAppForm",
                                    "ログファイル (*.log);;すべてのファイル (*)"));
}

}  // namespace nv7
