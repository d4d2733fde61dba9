#pragma once

#include <QStringList>

namespace nv7cli {

// A subcommand gets the arguments after its name and returns the exit status.
using CommandFunction = int (*)(const QStringList& arguments);

struct Command {
    const char* name;
    const char* synopsis;  // arguments, as the usage shows them
    const char* summary;
    CommandFunction run;
};

int runImageCommand(const QStringList& arguments);
int runFindCommand(const QStringList& arguments);
int runUpdateCommand(const QStringList& arguments);
int runMaintCommand(const QStringList& arguments);
int runBootCommand(const QStringList& arguments);

}  // namespace nv7cli
