#include "platform/SecretEchoes.h"

#include <algorithm>

namespace nv7 {

void SecretEchoes::sent(const std::uint8_t* bytes, std::size_t count, const SecretBytes& secrets) {
    Frame frame;
    frame.bytes.assign(bytes, bytes + count);
    frame.secret.assign(count, false);
    const std::size_t codeEnd = std::min(count, secrets.codeOffset + secrets.codeCount);
    for (std::size_t i = secrets.codeOffset; i < codeEnd; ++i)
        frame.secret[i] = true;
    for (const std::size_t i : secrets.derived) {
        if (i < count)
            frame.secret[i] = true;
    }
    const auto first = std::find(frame.secret.begin(), frame.secret.end(), true);
    frame.headLength = static_cast<std::size_t>(first - frame.secret.begin());
    // Without a head there is nothing to know an echo by, and nothing secret
    // without a secret byte.
    if (frame.headLength == 0 || frame.headLength == count) {
        std::fill(frame.bytes.begin(), frame.bytes.end(), 0);
        return;
    }
    for (const Frame& known : frames_) {
        if (known.bytes == frame.bytes && known.secret == frame.secret) {
            std::fill(frame.bytes.begin(), frame.bytes.end(), 0);
            return;
        }
    }
    // The longest proper border of each prefix of the head, for a match that
    // goes on over any split of the stream and finds overlapping heads.
    frame.border.assign(frame.headLength, 0);
    for (std::size_t i = 1, k = 0; i < frame.headLength; ++i) {
        while (k > 0 && frame.bytes[i] != frame.bytes[k])
            k = frame.border[k - 1];
        if (frame.bytes[i] == frame.bytes[k])
            ++k;
        frame.border[i] = k;
    }
    frames_.push_back(std::move(frame));
}

std::vector<bool> SecretEchoes::received(const std::uint8_t* bytes, std::size_t count) {
    std::vector<bool> masked(count, false);
    for (Frame& frame : frames_) {
        for (std::size_t i = 0; i < count; ++i) {
            // Echoes under way: the byte takes the next place of each.
            for (std::size_t& place : frame.echoes) {
                if (frame.secret[place])
                    masked[i] = true;
                ++place;
            }
            frame.echoes.erase(
                std::remove(frame.echoes.begin(), frame.echoes.end(), frame.bytes.size()),
                frame.echoes.end());
            // The head, matched byte by byte; whole, an echo starts after it.
            while (frame.matched > 0 && bytes[i] != frame.bytes[frame.matched])
                frame.matched = frame.border[frame.matched - 1];
            if (bytes[i] == frame.bytes[frame.matched])
                ++frame.matched;
            if (frame.matched == frame.headLength) {
                frame.echoes.push_back(frame.headLength);
                frame.matched = frame.border[frame.headLength - 1];
            }
        }
    }
    return masked;
}

bool SecretEchoes::startsLikeSecretFrame(const std::uint8_t* bytes, std::size_t count) const {
    for (const Frame& frame : frames_) {
        if (count >= frame.headLength &&
            std::equal(frame.bytes.begin(),
                       frame.bytes.begin() + static_cast<std::ptrdiff_t>(frame.headLength), bytes))
            return true;
    }
    return false;
}

void SecretEchoes::clear() {
    for (Frame& frame : frames_)
        std::fill(frame.bytes.begin(), frame.bytes.end(), 0);
    frames_.clear();
}

}  // namespace nv7
