#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "flows/Language.h"

namespace nv7 {

// What the window's command line asks for.
struct WindowOptions {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    QString capturePath;               // --capture FILE; empty when not given
    std::optional<Language> language;  // --lang ja|en; nothing: the locale decides
    bool engineer = false;             // --engineer: the settings and engineering menus show
    bool station = false;              // --station: the station window instead of the main window
    bool startAll = false;             // --start: the station starts every port at once
    QString error;                     // UsageError: what is wrong, for the operator
};

// arguments: without the program's name. Qt's own options (-platform, -style,
// ...) are taken by QApplication before the window looks, so what is left is
// ours; with ignoreUnknown set, anything else is passed over instead, for a look
// at --help and --version before Qt is started (they need no display).
WindowOptions ParseWindowOptions(const QStringList& arguments, bool ignoreUnknown = false);

// The arguments without Qt's own options and their values (-platform NAME,
// --style=NAME, -reverse, ...), ours kept with theirs: what QApplication
// would leave, found without starting it, so that a usage error is told
// with no display as with one.
QStringList WithoutQtOptions(const QStringList& arguments);

// The text of nv7update --help.
QString WindowUsage();

// "nv7update 1.0.9.0": what --version prints.
QString WindowVersionLine();

}  // namespace nv7
