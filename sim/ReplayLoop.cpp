/*
 * Loads a wire capture into a ReplayPlayer, opens a pseudo-terminal with a link to it, and then
 * carries bytes between the two until stop is set. Each pass waits in poll, hands what the host
 * wrote to hear, collects what due releases, and writes as much as the terminal accepts. The loop
 * supplies the time, in microseconds since just after the ready line, so the player reads no
 * clock. The capture is read and checked before the terminal exists, so a bad file leaves no link
 * behind.
 */
#include "sim/ReplayLoop.h"

#include <poll.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <chrono>
#include <deque>
#include <iostream>

#include "platform/RegularFile.h"
#include "sim/ReplayPlayer.h"
#include "sim/Terminal.h"

namespace nv7sim {

namespace {

void report(ReplayPlayer& player) {
    for (const std::string& line : player.takeReports())
        std::cout << line << std::endl;
}

}  // namespace

// The capture of a whole update with --debug is under 2 MB; this leaves room
// for long repeat runs and stays a few hundred MB of memory at most.
constexpr qint64 kMaxCaptureBytes = 64 * 1024 * 1024;

int runReplay(const std::string& captureFile, const std::string& link,
              volatile std::sig_atomic_t& stop) {
    // A FIFO or a device would be read without end (or wait for a writer
    // that never comes, deaf to signals): a regular file only, within bounds.
    QFile file;
    QString error;
    if (!nv7::openRegularFile(file, QString::fromStdString(captureFile), kMaxCaptureBytes, error)) {
        std::cerr << "nv7sim: --replay: " << error.toStdString() << "\n";
        return 1;
    }
    ReplayPlayer player(captureFile);
    if (!nv7::readCapture(
            file, [&player](const nv7::CaptureEvent& event) { player.add(event); }, &error)) {
        std::cerr << "nv7sim: " << captureFile << ": " << error.toStdString() << "\n";
        return 1;
    }
    file.close();
    if (player.empty()) {
        std::cerr << "nv7sim: " << captureFile
                  << ": the capture holds no TX or RX line, nothing to replay\n";
        return 1;
    }

    Terminal terminal;
    std::string problem;
    // The order matters: the link needs the terminal's name, which is set only once openTerminal
    // got that far. closeTerminal copes with a half-opened terminal, as unset descriptors are -1.
    if (!openTerminal(terminal, problem) || !makeLink(link, terminal.name, problem)) {
        std::cerr << "nv7sim: " << problem << "\n";
        closeTerminal(terminal);
        return 1;
    }
    std::cout << "ready " << link << std::endl;

    const auto start = std::chrono::steady_clock::now();
    auto now = [start] {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now() - start)
                                              .count());
    };
    std::deque<std::uint8_t> pending;
    while (!stop) {
        int timeout = 50;  // bounded, so a signal is seen
        if (const auto next = player.nextDueMicros()) {
            const std::uint64_t t = now();
            // Rounded up to whole milliseconds, so that poll does not wake just before the reply
            // is due: 1200 microseconds left give 2 ms, 80 000 are capped at 50 ms.
            timeout = *next <= t
                          ? 0
                          : static_cast<int>(std::min<std::uint64_t>((*next - t + 999) / 1000, 50));
        }
        pollfd fd{terminal.master, POLLIN, 0};
        // Asked for only while output waits; an idle terminal is writable and poll would return at
        // once.
        if (!pending.empty())
            fd.events |= POLLOUT;
        poll(&fd, 1, timeout);

        std::uint8_t buffer[4096];
        // The master is non-blocking, so read fails once it is drained, and that ends the loop.
        for (;;) {
            const ssize_t n = read(terminal.master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            player.hear(buffer, static_cast<std::size_t>(n), hostSpeed(terminal.slave), now());
        }
        const std::vector<std::uint8_t> out = player.due(hostSpeed(terminal.slave), now());
        pending.insert(pending.end(), out.begin(), out.end());
        // When the terminal takes no more, the rest stays in pending, in order, for the next pass.
        while (!pending.empty()) {
            const std::vector<std::uint8_t> chunk(pending.begin(), pending.end());
            const ssize_t n = write(terminal.master, chunk.data(), chunk.size());
            if (n <= 0)
                break;
            pending.erase(pending.begin(), pending.begin() + n);
        }
        report(player);
    }
    report(player);
    std::cout << player.summary() << std::endl;
    unlink(link.c_str());
    closeTerminal(terminal);
    return player.differed() ? 1 : 0;
}

}  // namespace nv7sim
