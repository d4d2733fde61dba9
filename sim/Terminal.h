#pragma once

#include <cstdint>
#include <string>

namespace nv7sim {

// The pseudo-terminal a simulated device serves, with the slave side held
// open so the master sees no hang-up when the host closes its port.
struct Terminal {
    int master = -1;
    int slave = -1;
    std::string name;
};

// Opens a raw pseudo-terminal at 19200 bit/s with a non-blocking master.
bool openTerminal(Terminal& terminal, std::string& problem);
void closeTerminal(Terminal& terminal);

// The speed the host set on its side; 0 when it is not a known rate.
std::uint32_t hostSpeed(int slave);

// Replaces a stale link from an earlier run, never a file that is not a link.
bool makeLink(const std::string& link, const std::string& target, std::string& problem);

}  // namespace nv7sim
