#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/SerialPort.h"

namespace nv7 {

// The frames sent with an access code, kept to find them in what comes back:
// a line that echoes the host (an RS-485 adapter with its echo on, a loopback,
// a peer that returns the requests) hands the code over with the replies.
// Where a frame's head (every byte before its code) comes back, the bytes in
// the places of its secret bytes (code and SUM) are masked, whatever they are,
// so that a garbled echo shows no more than a whole one; the others show as
// in the sent frame's dump.
class SecretEchoes {
  public:
    SecretEchoes() = default;
    SecretEchoes(const SecretEchoes&) = delete;
    SecretEchoes& operator=(const SecretEchoes&) = delete;
    ~SecretEchoes() { clear(); }

    // A frame that went out with its code; the same frame again changes nothing.
    void sent(const std::uint8_t* bytes, std::size_t count, const SecretBytes& secrets);
    // The next received bytes, in the order of the line: for each, whether it
    // is shown as "**". A frame's echo may span any number of calls.
    std::vector<bool> received(const std::uint8_t* bytes, std::size_t count);
    // Whether a frame found in the received bytes starts as a frame with a
    // code did: such a frame is shown only up to its head.
    bool startsLikeSecretFrame(const std::uint8_t* bytes, std::size_t count) const;
    // Forgets the frames (their bytes wiped) and where the stream stands.
    void clear();
    bool empty() const { return frames_.empty(); }

  private:
    struct Frame {
        std::vector<std::uint8_t> bytes;
        std::vector<bool> secret;
        std::size_t headLength = 0;       // the bytes before the first secret one
        std::vector<std::size_t> border;  // of the head, for matching it as bytes come
        std::size_t matched = 0;          // of the head, by the bytes so far
        std::vector<std::size_t> echoes;  // places in the frame of the echoes under way
    };
    std::vector<Frame> frames_;
};

}  // namespace nv7
