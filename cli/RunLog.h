#pragma once

#include <QString>
#include <QStringList>

namespace nv7cli {

// The file of one port when a run over several ports was given one --log
// FILE: the port name goes before the extension ("run.log" becomes
// "run.COM1.log"), or at the end when there is none ("run" becomes "run.COM1").
QString logPathForPort(const QString& path, const QString& portName);

// Saves the run's log lines as the window's "ログを保存..." does, naming the
// port (and its device, when known). A failed save is reported on standard
// error and turns an OK status into kExitOutputLost; returns the status to exit with.
int saveRunLog(const QString& path, const QString& portName, const QStringList& lines, int status);

}  // namespace nv7cli
