// The host's end of the line: when received bytes reach the host.
#include <gtest/gtest.h>

#include "sim/model/HostLine.h"

namespace {

using nv7sim::ArrivedByte;
using nv7sim::HostLine;
using nv7sim::LineShape;

// n bytes, one every stepMicros from firstMicros on, valued 0, 1, 2, ...
std::vector<ArrivedByte> bytesEvery(std::size_t n, std::uint64_t firstMicros,
                                    std::uint64_t stepMicros) {
    std::vector<ArrivedByte> bytes;
    for (std::size_t i = 0; i < n; ++i)
        bytes.push_back({firstMicros + i * stepMicros, static_cast<std::uint8_t>(i)});
    return bytes;
}

// Every hand-over up to endMicros, polled each 100 us: (time, count) pairs.
std::vector<std::pair<std::uint64_t, std::size_t>> handOvers(HostLine& line,
                                                             std::uint64_t endMicros,
                                                             std::vector<std::uint8_t>* all) {
    std::vector<std::pair<std::uint64_t, std::size_t>> pieces;
    for (std::uint64_t t = 0; t <= endMicros; t += 100) {
        const auto bytes = line.handOver(t);
        if (!bytes.empty())
            pieces.push_back({t, bytes.size()});
        all->insert(all->end(), bytes.begin(), bytes.end());
    }
    return pieces;
}

TEST(HostLine, AtTheWireRateEachByteComesWhenItHasCrossed) {
    HostLine line;
    line.arrive(bytesEvery(4, 520, 520));  // 19200 bit/s
    EXPECT_TRUE(line.handOver(519).empty());
    EXPECT_EQ(line.handOver(520), std::vector<std::uint8_t>{0});
    EXPECT_EQ(line.nextHandOverMicros(), 1040u);
    EXPECT_EQ(line.handOver(2080), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(line.nextHandOverMicros());
}

TEST(HostLine, ALatencyTimerHoldsBytesUntilItRunsOutOrTheBurstIsFull) {
    // 10 bytes at 1 ms each: a 16 ms timer hands them over together at 16 ms
    // after the first.
    HostLine timer(LineShape{16, 62, false, 1});
    timer.arrive(bytesEvery(10, 1000, 1000));
    EXPECT_EQ(timer.nextHandOverMicros(), 17'000u);
    std::vector<std::uint8_t> all;
    auto pieces = handOvers(timer, 40'000, &all);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], (std::pair<std::uint64_t, std::size_t>{17'000, 10}));

    // A burst of 4 goes as soon as its fourth byte is in.
    HostLine burst(LineShape{16, 4, false, 1});
    burst.arrive(bytesEvery(10, 1000, 1000));
    all.clear();
    pieces = handOvers(burst, 40'000, &all);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], (std::pair<std::uint64_t, std::size_t>{4000, 4}));
    EXPECT_EQ(pieces[1], (std::pair<std::uint64_t, std::size_t>{8000, 4}));
    EXPECT_EQ(pieces[2], (std::pair<std::uint64_t, std::size_t>{25'000, 2}));  // 9 ms + 16
}

TEST(HostLine, JitterSplitsHandOversButKeepsOrderAndNeverHandsOverEarly) {
    const auto sent = bytesEvery(200, 1000, 0);  // one burst of 200 at 1 ms
    HostLine line(LineShape{1, 250, true, 42});
    line.arrive(sent);
    std::vector<std::uint8_t> all;
    const auto pieces = handOvers(line, 10'000, &all);
    ASSERT_EQ(all.size(), sent.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], sent[i].byte);
    EXPECT_GT(pieces.size(), 3u);                  // split
    EXPECT_GE(pieces.front().first, 2000u);        // the latency timer's 1 ms first
    EXPECT_LE(pieces.back().first, 2000u + 2000);  // held back 2 ms at most

    // The same seed splits the same way.
    HostLine again(LineShape{1, 250, true, 42});
    again.arrive(sent);
    std::vector<std::uint8_t> allAgain;
    EXPECT_EQ(handOvers(again, 10'000, &allAgain), pieces);
}

TEST(HostLine, ClearDropsWhatWaits) {
    HostLine line(LineShape{16, 62, false, 1});
    line.arrive(bytesEvery(3, 0, 100));
    line.clear();
    EXPECT_FALSE(line.nextHandOverMicros());
    EXPECT_TRUE(line.handOver(100'000).empty());
}

}  // namespace
