#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace nv7cli {

// Cuts the complete lines off the front of pending, without their line ends,
// each with prefix before it; what follows the last line end stays pending.
QStringList takePrefixedLines(QByteArray& pending, const QString& prefix);

// The arguments of the run on one port of several: update on that port with
// the options given, and its own log and capture files when asked for.
QStringList childArguments(const QString& portName, const QStringList& forwarded,
                           const QString& log, const QString& capture = {});

// One line of the closing summary.
QString summaryLine(const QString& portName, int exitCode, double seconds);

// Updates the R/Ws on the ports at the same time, one process of this
// program per port, each line of theirs prefixed with its port; ends with a
// summary line per port. kExitOk only when every run ended OK.
int runParallelUpdates(const QStringList& portNames, const QStringList& forwarded,
                       const QString& log, const QString& capture);

}  // namespace nv7cli
