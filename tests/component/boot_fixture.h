#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "boot/BootProtocol.h"
#include "link/FlashWrRx1.h"
#include "support/FakeServices.h"

namespace nv7test {

// A sized reply as the boot program frames it: code, size, data, SUM.
inline Bytes sizedReply(std::uint8_t code, const Bytes& data) {
    Bytes frame{code, static_cast<std::uint8_t>(data.size())};
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(nv7::BootFrameSum(frame.data(), frame.size()));
    return frame;
}

inline Bytes bytesOf(const nv7::BootFrame& frame) {
    return Bytes(frame.data(), frame.data() + frame.size);
}

// The memory read reply: 0x52, 32-bit size, data, SUM.
inline Bytes longReply(const Bytes& data) {
    const auto size = static_cast<std::uint32_t>(data.size());
    Bytes frame{0x52, static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(nv7::BootFrameSum(frame.data(), frame.size()));
    return frame;
}

// The controller on a scripted device and the simulated clock, with the
// debug display on so every log line of the boot mode is recorded.
class BootFixture : public ::testing::Test {
  protected:
    static constexpr std::int32_t kRx231 = 5;
    static constexpr std::int32_t kRx630 = 6;
    static constexpr std::int32_t kRx63T = 7;

    BootFixture() { build(kRx231); }

    void build(std::int32_t cpuType,
               nv7::AccessSettingsSource access = nv7test::demoAccessSettings) {
        cont.reset();
        memo.lines.clear();
        auto port = std::make_unique<ScriptedPort>(clock);
        device = port.get();
        nv7::LinkServices services;
        services.port = std::move(port);
        services.pump = device;
        services.messageBox = &box;
        services.accessSettings = std::move(access);
        nv7::TFlashWrConfig config;
        config.fCPUType = cpuType;
        cont = std::make_unique<nv7::TFlashWrRXCont>(&display, &memo, config, std::move(services));
        cont->fDispDebugInfo = true;
        cont->fDispTxInfo = false;
        cont->fDispRecInfo = false;
        cont->OpenPort(1);
    }

    void ackNext(std::uint8_t ack = 0x06, int times = 1) {
        for (int i = 0; i < times; ++i)
            device->replyNext({ack});
    }
    std::uint64_t elapsedSince(std::uint64_t start) const { return clock.now() - start; }
    Bytes lastWrite() const { return device->writes.back(); }
    bool logged(const QString& line) const { return memo.lines.contains(line); }

    nv7::SimulatedClock clock{50'000};
    nv7::ScopedProcessClock scopedClock{clock};
    RecordingMemo memo;
    RecordingMessageBox box;
    RecordingDisplay display;
    ScriptedPort* device = nullptr;
    std::unique_ptr<nv7::TFlashWrRXCont> cont;
};

}  // namespace nv7test
