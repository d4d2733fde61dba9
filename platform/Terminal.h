#pragma once

namespace nv7 {

// Whether standard output goes to a terminal, where a progress bar may be
// redrawn in place, rather than to a file or a pipe.
bool StandardOutputIsTerminal();

}  // namespace nv7
