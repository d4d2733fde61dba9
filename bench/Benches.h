#pragma once

#include <QStringList>

namespace nv7bench {

// The subcommands of nv7bench beside the programming phase; each takes its
// own arguments and returns the exit status.
int runUpdateBench(const QStringList& arguments);
int runStartupBench(const QStringList& arguments);
int runSrecBench(const QStringList& arguments);
int runStationBench(const QStringList& arguments);

}  // namespace nv7bench
