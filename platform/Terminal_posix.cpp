/*
 * Asks isatty about standard output; a file or pipe gives false.
 */
#include "platform/Terminal.h"

#include <unistd.h>

namespace nv7 {

bool StandardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

}  // namespace nv7
