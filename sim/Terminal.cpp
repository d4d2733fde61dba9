/*
 * Opens a pseudo-terminal pair, reads back the speed the host set on it, and keeps a symbolic link
 * that gives it a chosen path. Functions that can fail return false with a text in problem;
 * openTerminal may then leave a descriptor open, so its caller runs closeTerminal after a failure
 * too.
 */
#include "sim/Terminal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace nv7sim {

namespace {

std::uint32_t bitsPerSecond(speed_t speed) {
    switch (speed) {
        case B1200:
            return 1200;
        case B2400:
            return 2400;
        case B4800:
            return 4800;
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        case B230400:
            return 230400;
        default:
            return 0;
    }
}

}  // namespace

// Linux keeps the terminal settings with the slave side, where the host set them.
std::uint32_t hostSpeed(int slave) {
    termios settings{};
    if (tcgetattr(slave, &settings) != 0)
        return 0;
    return bitsPerSecond(cfgetospeed(&settings));
}

bool openTerminal(Terminal& terminal, std::string& problem) {
    terminal.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal.master < 0 || grantpt(terminal.master) != 0 || unlockpt(terminal.master) != 0) {
        problem = std::string("pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    // ptsname returns a static buffer, so the name is copied at once.
    terminal.name = ptsname(terminal.master);
    terminal.slave = open(terminal.name.c_str(), O_RDWR | O_NOCTTY);
    if (terminal.slave < 0) {
        problem = terminal.name + ": " + std::strerror(errno);
        return false;
    }
    // Without raw mode the line discipline would echo the device's bytes back and translate line
    // ends, which spoils binary frames.
    termios raw{};
    tcgetattr(terminal.slave, &raw);
    cfmakeraw(&raw);
    cfsetspeed(&raw, B19200);
    tcsetattr(terminal.slave, TCSANOW, &raw);
    // Adds the flag to those already set. runReplay's read loop relies on it to end when nothing
    // is left.
    fcntl(terminal.master, F_SETFL, fcntl(terminal.master, F_GETFL) | O_NONBLOCK);
    return true;
}

void closeTerminal(Terminal& terminal) {
    if (terminal.master >= 0)
        close(terminal.master);
    if (terminal.slave >= 0)
        close(terminal.slave);
    // Marks both ends as closed, so a second call does nothing.
    terminal.master = terminal.slave = -1;
}

// Replaces a stale link from an earlier run, never a file that is not a link.
bool makeLink(const std::string& link, const std::string& target, std::string& problem) {
    struct stat info {};
    // lstat looks at the link itself. stat would follow a stale link to a terminal that is gone
    // and report no file, and symlink would then fail.
    if (lstat(link.c_str(), &info) == 0) {
        if (!S_ISLNK(info.st_mode)) {
            problem = link + " exists and is not a symbolic link";
            return false;
        }
        unlink(link.c_str());
    }
    if (symlink(target.c_str(), link.c_str()) != 0) {
        problem = link + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace nv7sim
