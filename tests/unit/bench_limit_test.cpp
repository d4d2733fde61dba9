// The update benchmark's limit: what an update would take if the host added
// nothing, and the simulator's device-time line it is built from.

#include <gtest/gtest.h>

#include "bench/UpdateLimit.h"

namespace nv7bench {
namespace {

TEST(BenchDeviceTime, ReadsTheSimulatorsLineAndNothingElse) {
    struct Case {
        const char* line;
        bool valid;
        double erase, program, other;
    };
    const Case cases[] = {
        {"device time: erase 1.680000 s, program 1.920000 s, other 0.512345 s\n", true, 1.68, 1.92,
         0.512345},
        {"device time: erase 0 s, program 0 s, other 0 s", true, 0, 0, 0},
        {"ready /tmp/nv7-rw", false, 0, 0, 0},
        {"device time: erase 1.0 s, program 2.0 s", false, 0, 0, 0},
        {"device time: erase -1.0 s, program 2.0 s, other 0 s", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<DeviceSeconds> time = parseDeviceTime(QString::fromUtf8(c.line));
        ASSERT_EQ(time.has_value(), c.valid) << c.line;
        if (!time)
            continue;
        EXPECT_DOUBLE_EQ(time->erase, c.erase) << c.line;
        EXPECT_DOUBLE_EQ(time->program, c.program) << c.line;
        EXPECT_DOUBLE_EQ(time->other, c.other) << c.line;
    }
}

TEST(BenchUpdateLimit, AddsWaitsWireAndTheDevicesTimeOfTheRunAlone) {
    struct Case {
        const char* what;
        double sleep;
        int unanswered;
        double wire;
        DeviceSeconds before, after;  // the simulator's totals around the run
        double wall;
        double limit, host, ratio;
    };
    const Case cases[] = {
        {"wire only", 0, 0, 10, {}, {}, 10.5, 10, 0.5, 1.05},
        {"sleeps, one expired R/W reply limit and the wire", 20, 1, 9, {}, {}, 30.6, 30, 0.6, 1.02},
        {"the device's time of the run, not of the search before it",
         20,
         0,
         8,
         {0.0, 0.0, 0.25},
         {1.5, 2.0, 0.75},
         32.64,
         32,
         0.64,
         1.02},
    };
    for (const Case& c : cases) {
        UpdateLimit limit;
        limit.sleepSeconds = c.sleep;
        limit.unanswered = c.unanswered;
        limit.wireSeconds = c.wire;
        limit.device = c.after - c.before;
        EXPECT_DOUBLE_EQ(limit.seconds(), c.limit) << c.what;
        EXPECT_NEAR(limit.hostSeconds(c.wall), c.host, 1e-9) << c.what;
        EXPECT_NEAR(limit.ratio(c.wall), c.ratio, 1e-9) << c.what;
    }
}

}  // namespace
}  // namespace nv7bench
