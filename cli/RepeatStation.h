#pragma once

#include <QString>
#include <functional>

#include "cli/LinkSession.h"

namespace nv7cli {

// update --repeat on one port: units one after another, each by updateUnit
// (the search and the update; true when OK), until SIGINT or SIGTERM ends
// the mode between units. A unit silent for goneAfterSeconds has gone.
// Prints the session's counts; the exit status is OK when every unit was.
int runRepeatStation(LinkSession& session, const QString& portName, int goneAfterSeconds,
                     const std::function<bool()>& updateUnit);

}  // namespace nv7cli
