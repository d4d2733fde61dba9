// The boot-mode bit rate of the settings: after the new bit rate selection
// the boot program runs at that rate, so the port has to follow it for the
// rest of the boot-mode work to be understood.
#include <gtest/gtest.h>

#include "boot_fixture.h"

namespace {

using nv7test::Bytes;

struct SpeedCase {
    nv7sim::Cpu cpu;
    std::int32_t bitsPerSecond;
};

void PrintTo(const SpeedCase& c, std::ostream* os) {
    *os << c.bitsPerSecond;
}

class BootSpeedOnModel : public ::testing::TestWithParam<SpeedCase>, protected nv7test::ModelBoot {
  protected:
    BootSpeedOnModel() {
        nv7test::ModelSetup setup;
        setup.cpu = GetParam().cpu;
        setup.userBoot = true;
        buildOnModel(setup);
        expected = demoImage();
        loadImage(expected);
    }

    Bytes expected;
};

TEST_P(BootSpeedOnModel, ThePortFollowsTheBootProgramsRate) {
    const SpeedCase& c = GetParam();
    cont->FlashWrConfig.BPSspeed = c.bitsPerSecond;
    ASSERT_TRUE(openOnModel(true)) << memo.all().toStdString();
    const std::int32_t linkSpeed = cont->CommX1().baudRate();
    ASSERT_TRUE(cont->BootConnect()) << memo.all().toStdString();
    EXPECT_EQ(cont->CommX1().baudRate(), c.bitsPerSecond);
    EXPECT_EQ(cont->FlashWrConfig.BaudRate, linkSpeed);  // the R/W link keeps its speed
    ASSERT_TRUE(cont->IdCodeCheck(true)) << memo.all().toStdString();
    ASSERT_TRUE(cont->EraseUserArea(true)) << memo.all().toStdString();
    ASSERT_TRUE(cont->ProgramUserArea(&display, true)) << memo.all().toStdString();
    EXPECT_TRUE(cont->UserBootCrcQuery()) << memo.all().toStdString();
    EXPECT_TRUE(model->flash() == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, BootSpeedOnModel,
    ::testing::Values(SpeedCase{nv7sim::Cpu::RX231, 19200}, SpeedCase{nv7sim::Cpu::RX231, 38400},
                      SpeedCase{nv7sim::Cpu::RX231, 57600}, SpeedCase{nv7sim::Cpu::RX231, 115200},
                      // 27.12 MHz peripheral clock: 115200 is out of reach
                      SpeedCase{nv7sim::Cpu::RX63T, 38400}),
    [](const auto& info) {
        return std::string(info.param.cpu == nv7sim::Cpu::RX231 ? "Rx231At" : "Rx63TAt") +
               std::to_string(info.param.bitsPerSecond);
    });

}  // namespace
