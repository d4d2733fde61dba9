/*
 * Runs a whole boot-mode update on a simulated device, once per parameter case, and compares the
 * model's flash with the loaded image. The fixture's constructor builds the model and loads the
 * image before the test body starts. The body then takes the steps in order and stops at the first
 * that fails, printing the memo's text.
 */
#include <gtest/gtest.h>

#include "boot_fixture.h"

namespace {

using nv7test::Bytes;

struct FlowCase {
    const char* name;
    nv7sim::Cpu cpu;
    bool userBoot;
    bool protectedById;
};

void PrintTo(const FlowCase& c, std::ostream* os) {
    *os << c.name;
}

class BootFlowOnModel : public ::testing::TestWithParam<FlowCase>, protected nv7test::ModelBoot {
  protected:
    BootFlowOnModel() {
        const FlowCase& c = GetParam();
        nv7test::ModelSetup setup;
        setup.cpu = c.cpu;
        setup.userBoot = c.userBoot;
        setup.protectedById = c.protectedById;
        buildOnModel(setup);
        expected = demoImage();
        loadImage(expected);
    }

    Bytes expected;
};

TEST_P(BootFlowOnModel, WholeUpdateLeavesTheImageInFlash) {
    const FlowCase& c = GetParam();
    ASSERT_TRUE(openOnModel(c.userBoot)) << memo.all().toStdString();
    ASSERT_TRUE(cont->BootConnect()) << memo.all().toStdString();
    ASSERT_TRUE(cont->IdCodeCheck(c.userBoot)) << memo.all().toStdString();
    ASSERT_TRUE(cont->EraseUserArea(c.userBoot)) << memo.all().toStdString();
    ASSERT_TRUE(cont->ProgramUserArea(&display, c.userBoot)) << memo.all().toStdString();
    // User-boot cases check the write by CRC query, the others by VerifyUserArea; a failure here
    // still lets the flash comparison run.
    if (c.userBoot) {
        EXPECT_TRUE(cont->UserBootCrcQuery()) << memo.all().toStdString();
    } else {
        EXPECT_TRUE(cont->VerifyUserArea(&display, false)) << memo.all().toStdString();
    }
    EXPECT_TRUE(model->flash() == expected);
    EXPECT_EQ(display.gauge.back(), 100);
}

// Four of the eight combinations: each CPU takes both boot paths, and each path runs once with
// protectedById and once without.
INSTANTIATE_TEST_SUITE_P(
    Cpus, BootFlowOnModel,
    ::testing::Values(FlowCase{"Rx231UserBoot", nv7sim::Cpu::RX231, true, true},
                      FlowCase{"Rx231BootProgram", nv7sim::Cpu::RX231, false, false},
                      FlowCase{"Rx63TUserBoot", nv7sim::Cpu::RX63T, true, false},
                      FlowCase{"Rx63TBootProgram", nv7sim::Cpu::RX63T, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
