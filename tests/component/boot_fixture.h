#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "boot/BootProtocol.h"
#include "link/FlashWrRx1.h"
#include "sim/model/DeviceModel.h"
#include "support/FakeServices.h"
#include "support/SimLinkPort.h"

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
    Bytes frame(data.size() + 6);
    frame[0] = 0x52;
    for (int i = 0; i < 4; ++i)
        frame[1 + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    std::copy(data.begin(), data.end(), frame.begin() + 5);
    frame.back() = nv7::BootFrameSum(frame.data(), frame.size() - 1);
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

// How the device model is set up for one run of the boot flows.
struct ModelSetup {
    nv7sim::Cpu cpu = nv7sim::Cpu::RX231;
    // In user-boot mode the firmware's user boot program answers, else the
    // microcontroller's boot program (boot-mode pin set at power-on).
    bool userBoot = false;
    // The device holds an ID code: the second one the controller tries.
    bool protectedById = false;
    std::vector<std::string> faults;  // in the simulator's text form
};

// The controller on the in-process device model through the shared serial
// bridge and its message pump, on the simulated clock, with the debug
// display on. The model's trace is kept: the frames the device heard, and
// how many injected faults fired.
class ModelBoot {
  public:
    static std::int32_t cpuTypeOf(nv7sim::Cpu cpu) {
        switch (cpu) {
            case nv7sim::Cpu::RX231:
                return 5;
            case nv7sim::Cpu::RX630:
                return 6;
            case nv7sim::Cpu::RX63T:
                return 7;
        }
        return 5;
    }

    // False (with a test failure) when a fault text does not parse.
    bool buildOnModel(const ModelSetup& setup) {
        nv7sim::DeviceConfig config;
        config.cpu = setup.cpu;
        config.bootModePin = !setup.userBoot;
        config.programModeCode = "NV7PROG01";
        if (setup.protectedById) {
            config.idCode1 = "NV7-ID-CODE-0001";
            config.idCode2 = "NV7-ID-CODE-0002";
            config.idCodeKey = setup.userBoot ? 2 : 1;
        }
        for (const std::string& text : setup.faults) {
            std::string problem;
            const auto fault = nv7sim::parseFaultSpec(text, &problem);
            if (!fault) {
                ADD_FAILURE() << problem;
                return false;
            }
            config.faults.push_back(*fault);
        }
        cont.reset();
        model = std::make_unique<nv7sim::DeviceModel>(config);
        model->setTraceSink([this](const std::string& line) { traced(line); });
        auto port = std::make_unique<SimLinkPort>(*model, clock);
        pump = std::make_unique<SimLinkPump>(*port, clock);
        nv7::LinkServices services;
        services.pump = pump.get();
        services.port = std::move(port);
        services.accessSettings = demoAccessSettings;
        nv7::TFlashWrConfig settings;
        settings.fCPUType = cpuTypeOf(setup.cpu);
        cont =
            std::make_unique<nv7::TFlashWrRXCont>(&display, &memo, settings, std::move(services));
        cont->fDispDebugInfo = true;
        cont->fDispTxInfo = false;
        cont->fDispRecInfo = false;
        return true;
    }

    // Opens the port; in user-boot mode the R/W is switched into its user
    // boot program first, as the update does before it connects.
    bool openOnModel(bool userBoot) {
        if (!cont->OpenPort(1))
            return false;
        if (userBoot) {
            if (!cont->SetProgMode())
                return false;
            cont->Sleep(1000);
            cont->RxClear();
        }
        return true;
    }

    // Code-like bytes with blank stretches; the top 16 KiB as the device
    // holds them, since the user boot program there is never rewritten.
    Bytes demoImage() const {
        const std::vector<std::uint8_t>& flash = model->flash();
        Bytes image(0x40000, 0xFF);
        for (std::size_t i = 0; i < 0x30000; ++i) {
            if ((i / 0x1000) % 3 != 2)
                image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
        }
        std::copy(flash.end() - 0x4000, flash.end(), image.end() - 0x4000);
        return image;
    }

    void loadImage(const Bytes& image) {
        cont->RomImage.seek(0);
        cont->RomImage.write(image.data(), image.size());
    }

    nv7::SimulatedClock clock{10'000};
    nv7::ScopedProcessClock scopedClock{clock};
    RecordingMemo memo;
    RecordingDisplay display;
    std::unique_ptr<nv7sim::DeviceModel> model;
    std::unique_ptr<SimLinkPump> pump;
    std::unique_ptr<nv7::TFlashWrRXCont> cont;
    std::vector<std::string> heard;  // each frame the device took, "50 FF FC 00 00 ..."
    int faultsFired = 0;

  private:
    void traced(const std::string& line) {
        static const std::string kHeard = " H>D ";
        static const std::string kFault = " -- fault ";
        if (auto at = line.find(kHeard); at != std::string::npos)
            heard.push_back(line.substr(at + kHeard.size()));
        else if (line.find(kFault) != std::string::npos)
            ++faultsFired;
    }
};

}  // namespace nv7test
