#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace nv7 {

// Asks where a log is saved; tests answer in place of the file dialog.
using LogFileChooser = std::function<QString(QWidget* parent, const QString& suggested)>;

// The file the operator chose for a log: the chooser's answer when there is
// one, else the save dialog's, starting at suggested. Empty: cancelled.
QString ChooseLogFile(QWidget* parent, const LogFileChooser& chooser, const QString& suggested);

}  // namespace nv7
