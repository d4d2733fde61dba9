// The frames with a code, found where a line sends them back: which received
// bytes are shown as "**".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/SecretEchoes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// STX, address, command, LEN, sub-command, a three-byte code, ETX, SUM, CR.
const Bytes kFrame = {0x02, 0x00, 0x4E, 0x04, 0x9B, 0x4E, 0x56, 0x37, 0x03, 0xA5, 0x0D};

nv7::SecretBytes frameSecret() {
    nv7::SecretBytes secrets;
    secrets.codeOffset = 5;
    secrets.codeCount = 3;
    secrets.derived = {9};
    return secrets;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The received stream as the log would dump it: "**" for a masked byte.
std::string shown(const Bytes& bytes, const std::vector<bool>& masked) {
    std::string text;
    static const char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += masked[i] ? std::string("**")
                          : std::string{digits[bytes[i] >> 4], digits[bytes[i] & 0x0F]};
        text += ' ';
    }
    return text;
}

TEST(SecretEchoes, MaskTheCodeAndSumWhereverTheFrameComesBack) {
    const struct {
        const char* name;
        Bytes received;
        std::string shown;
    } cases[] = {
        {"the echo alone", kFrame, "02 00 4E 04 9B ** ** ** 03 ** 0D "},
        {"after noise and a reply",
         concat({{0xFF, 0x02, 0x00, 0x30, 0x01, 0x9B, 0x03, 0xD1, 0x0D}, kFrame}),
         "FF 02 00 30 01 9B 03 D1 0D 02 00 4E 04 9B ** ** ** 03 ** 0D "},
        {"a head cut short before the echo", concat({{0x02, 0x00, 0x4E}, kFrame}),
         "02 00 4E 02 00 4E 04 9B ** ** ** 03 ** 0D "},
        {"a garbled code byte",
         {0x02, 0x00, 0x4E, 0x04, 0x9B, 0x4E, 0x57, 0x37, 0x03, 0xA5, 0x0D},
         "02 00 4E 04 9B ** ** ** 03 ** 0D "},
        {"twice", concat({kFrame, kFrame}),
         "02 00 4E 04 9B ** ** ** 03 ** 0D 02 00 4E 04 9B ** ** ** 03 ** 0D "},
        {"the code without the head", {0x4E, 0x56, 0x37, 0xA5}, "4E 56 37 A5 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every split of the stream in two gives the same.
        for (std::size_t split = 0; split <= c.received.size(); ++split) {
            nv7::SecretEchoes echoes;
            echoes.sent(kFrame.data(), kFrame.size(), frameSecret());
            std::vector<bool> masked = echoes.received(c.received.data(), split);
            const std::vector<bool> rest =
                echoes.received(c.received.data() + split, c.received.size() - split);
            masked.insert(masked.end(), rest.begin(), rest.end());
            EXPECT_EQ(shown(c.received, masked), c.shown) << "split at " << split;
        }
    }
}

TEST(SecretEchoes, KnowNothingBeforeAFrameIsSentAndAfterTheyAreCleared) {
    nv7::SecretEchoes echoes;
    EXPECT_EQ(shown(kFrame, echoes.received(kFrame.data(), kFrame.size())),
              "02 00 4E 04 9B 4E 56 37 03 A5 0D ");
    echoes.sent(kFrame.data(), kFrame.size(), frameSecret());
    echoes.sent(kFrame.data(), kFrame.size(), frameSecret());
    EXPECT_TRUE(echoes.startsLikeSecretFrame(kFrame.data(), kFrame.size()));
    const Bytes reply = {0x02, 0x00, 0x30, 0x01, 0x9B, 0x03, 0xD1, 0x0D};
    EXPECT_FALSE(echoes.startsLikeSecretFrame(reply.data(), reply.size()));
    echoes.clear();
    EXPECT_TRUE(echoes.empty());
    EXPECT_EQ(shown(kFrame, echoes.received(kFrame.data(), kFrame.size())),
              "02 00 4E 04 9B 4E 56 37 03 A5 0D ");
}

}  // namespace
