#pragma once

#include <csignal>
#include <string>

namespace nv7sim {

// nv7sim --replay: serves the device side of a capture on a pseudo-terminal
// linked at link until stop is set. Prints "ready LINK", then the replay's
// reports. Exit status: 0 no difference, 1 a difference or a problem.
int runReplay(const std::string& captureFile, const std::string& link,
              volatile std::sig_atomic_t& stop);

}  // namespace nv7sim
