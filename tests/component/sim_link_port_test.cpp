// The bridge between the host side and the in-process device model.

#include <gtest/gtest.h>

#include <memory>

#include "link/FlashWrRx1.h"
#include "support/FakeServices.h"
#include "support/SimLinkPort.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes rwFrame(std::uint8_t command, const Bytes& data) {
    Bytes f;
    f.reserve(data.size() + 7);
    for (std::uint8_t head :
         {std::uint8_t{0x02}, std::uint8_t{0x00}, command, static_cast<std::uint8_t>(data.size())})
        f.push_back(head);
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0x03);
    unsigned sum = 0;
    for (auto b : f)
        sum += b;
    f.push_back(static_cast<std::uint8_t>(sum));
    f.push_back(0x0D);
    return f;
}

nv7sim::DeviceConfig config(std::uint32_t speed = 19200) {
    nv7sim::DeviceConfig c;
    c.rwSpeed = speed;
    c.programModeCode = "NV7PROG01";
    return c;
}

class Bridge : public testing::Test {
  protected:
    explicit Bridge(nv7sim::DeviceConfig c = config()) : device(std::move(c)) {
        port.setPortName("COM1");
        port.setBaudRate(19200);
        port.setBytesReceivedHandler([this](std::size_t n) { announced += n; });
        port.setLineErrorHandler([this](nv7::LineErrors e) { errors |= e; });
    }
    Bytes send(const Bytes& request, std::uint32_t waitMs) {
        port.write(request.data(), request.size());
        clock.advance(waitMs);
        pump.processMessages();
        Bytes got(announced);
        got.resize(port.read(got.data(), got.size()));
        announced = 0;
        return got;
    }
    nv7::SimulatedClock clock{1000};
    nv7sim::DeviceModel device;
    nv7test::SimLinkPort port{device, clock};
    nv7test::SimLinkPump pump{port, clock};
    std::size_t announced = 0;
    nv7::LineErrors errors = 0;
};

TEST_F(Bridge, BytesArriveOnlyWhenDueAndPumped) {
    ASSERT_TRUE(port.open(nullptr));
    Bytes query = rwFrame(0x4F, {0x93});
    port.write(query.data(), query.size());
    pump.processMessages();
    EXPECT_EQ(announced, 0u) << "nothing is due at once";
    clock.advance(50);
    EXPECT_EQ(announced, 0u) << "nothing arrives without pumping";
    pump.processMessages();
    ASSERT_EQ(announced, 17u);
    Bytes reply(17);
    EXPECT_EQ(port.read(reply.data(), 17), 17u);
    EXPECT_EQ(std::string(reply.begin() + 5, reply.begin() + 14), "K505     ");
}

TEST_F(Bridge, SpeedParityAndClosedPortAreAsOnTheLine) {
    ASSERT_TRUE(port.open(nullptr));
    port.setBaudRate(9600);
    EXPECT_TRUE(send(rwFrame(0x4F, {0x93}), 100).empty());
    port.setBaudRate(19200);
    port.setParity(nv7::Parity::Even);
    EXPECT_TRUE(send(rwFrame(0x4F, {0x93}), 100).empty());
    port.setParity(nv7::Parity::None);
    EXPECT_EQ(send(rwFrame(0x4F, {0x93}), 100).size(), 17u);
    // A reply that comes while the port is closed is lost.
    Bytes query = rwFrame(0x4F, {0x93});
    port.write(query.data(), query.size());
    port.close();
    clock.advance(100);
    pump.processMessages();
    ASSERT_TRUE(port.open(nullptr));
    EXPECT_TRUE(send({}, 100).empty());
    EXPECT_EQ(port.write(query.data(), 0), 0);
    port.close();
    EXPECT_EQ(port.write(query.data(), query.size()), -1);
}

TEST_F(Bridge, OpensRegisteredNamesOnly) {
    port.registerPort("COM3");
    QString reason;
    port.setPortName("COM4");
    EXPECT_FALSE(port.open(&reason));
    EXPECT_TRUE(reason.contains("COM4"));
    port.setPortName("COM3");
    EXPECT_TRUE(port.open(&reason));
}

class DroppingBridge : public Bridge {
  protected:
    static nv7sim::DeviceConfig dropping() {
        nv7sim::DeviceConfig c = config();
        c.faults.push_back(*nv7sim::parseFaultSpec("drop:rw-93", nullptr));
        return c;
    }
    DroppingBridge() : Bridge(dropping()) {}
};

TEST_F(DroppingBridge, ALineDropClosesThePortWithAnIoError) {
    ASSERT_TRUE(port.open(nullptr));
    EXPECT_TRUE(send(rwFrame(0x4F, {0x93}), 100).empty());
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(errors, nv7::LineErrorIO);
    EXPECT_FALSE(port.open(nullptr));
}

// The link controller finds the R/W on the model and reads what it reports.
TEST(BridgeWithController, FindsTheRwAndReadsItsVersionAndModel) {
    nv7::SimulatedClock clock{50'000};
    nv7::ScopedProcessClock scopedClock{clock};
    nv7sim::DeviceModel device(config(38400));
    auto port = std::make_unique<nv7test::SimLinkPort>(device, clock);
    nv7test::SimLinkPump pump(*port, clock);
    nv7test::RecordingMemo memo;
    nv7test::RecordingDisplay display;
    nv7::LinkServices services;
    services.port = std::move(port);
    services.pump = &pump;
    services.accessSettings = nv7test::demoAccessSettings;
    nv7::TFlashWrRXCont cont(&display, &memo, nv7::TFlashWrConfig{}, std::move(services));
    ASSERT_TRUE(cont.FindRwOnPort("COM1(simulated)", true, false));
    EXPECT_EQ(std::string(cont.RomVersion.data()), "K505V1.00");
    ASSERT_TRUE(cont.GetModelName(false));
    EXPECT_EQ(std::string(cont.ModelName.data()), "K505     ");
    EXPECT_EQ(device.linkSpeed(), 38400u);
}

}  // namespace
