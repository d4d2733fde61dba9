#include <gtest/gtest.h>

#include <memory>

#include "boot_fixture.h"
#include "sim/model/DeviceModel.h"

namespace {

using nv7test::Bytes;

// The device model behind the serial interface on the simulated clock; also
// the message pump. Stands in until the shared bridge of tests/support exists.
class ModelPort : public nv7::SerialPort, public nv7::MessagePump {
  public:
    ModelPort(nv7sim::DeviceModel& model, nv7::SimulatedClock& clock)
        : model_(model), clock_(clock) {}
    void setPortName(const QString& name) override { name_ = name; }
    QString portName() const override { return name_; }
    void setBaudRate(std::int32_t bps) override { baud_ = bps; }
    std::int32_t baudRate() const override { return baud_; }
    void setParity(nv7::Parity) override {}
    void setFlowControl(nv7::FlowControl) override {}
    bool open(QString*) override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void setRts(bool) override {}
    void setDtr(bool) override {}
    std::int64_t write(const std::uint8_t* data, std::size_t count) override {
        model_.hostWrite(data, count, static_cast<std::uint32_t>(baud_), clock_.now());
        return static_cast<std::int64_t>(count);
    }
    std::size_t read(std::uint8_t* data, std::size_t count) override {
        const std::size_t n = std::min(count, arrived_.size());
        std::copy(arrived_.begin(), arrived_.begin() + static_cast<std::ptrdiff_t>(n), data);
        arrived_.erase(arrived_.begin(), arrived_.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }
    void processMessages() override {
        if (!open_)
            return;
        const Bytes bytes = model_.hostRead(static_cast<std::uint32_t>(baud_), clock_.now());
        if (bytes.empty())
            return;
        arrived_.insert(arrived_.end(), bytes.begin(), bytes.end());
        notifyBytesReceived(arrived_.size());
    }

  private:
    nv7sim::DeviceModel& model_;
    nv7::SimulatedClock& clock_;
    QString name_;
    std::int32_t baud_ = 19200;
    bool open_ = false;
    Bytes arrived_;
};

struct FlowCase {
    const char* name;
    nv7sim::Cpu modelCpu;
    std::int32_t cpuType;
    bool userBoot;
    bool protectedById;
};

void PrintTo(const FlowCase& c, std::ostream* os) {
    *os << c.name;
}

class BootFlowOnModel : public ::testing::TestWithParam<FlowCase> {
  protected:
    BootFlowOnModel() {
        const FlowCase& c = GetParam();
        nv7sim::DeviceConfig config;
        config.cpu = c.modelCpu;
        config.bootModePin = !c.userBoot;
        config.programModeCode = "NV7PROG01";
        if (c.protectedById) {
            config.idCode1 = "NV7-ID-CODE-0001";
            config.idCode2 = "NV7-ID-CODE-0002";
            config.idCodeKey = c.userBoot ? 2 : 1;  // the second code tried is the right one
        }
        model = std::make_unique<nv7sim::DeviceModel>(config);
        auto port = std::make_unique<ModelPort>(*model, clock);
        nv7::LinkServices services;
        services.pump = port.get();
        services.port = std::move(port);
        services.accessSettings = nv7test::demoAccessSettings;
        nv7::TFlashWrConfig settings;
        settings.fCPUType = c.cpuType;
        cont =
            std::make_unique<nv7::TFlashWrRXCont>(&display, &memo, settings, std::move(services));
        cont->fDispDebugInfo = true;
        cont->fDispTxInfo = false;
        cont->fDispRecInfo = false;
        fillImage();
    }

    // Code-like bytes with blank stretches; the top 16 KiB as the device holds
    // them, since the user boot program there is never rewritten.
    void fillImage() {
        const std::vector<std::uint8_t>& flash = model->flash();
        Bytes image(0x40000, 0xFF);
        for (std::size_t i = 0; i < 0x30000; ++i) {
            if ((i / 0x1000) % 3 != 2)
                image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
        }
        std::copy(flash.end() - 0x4000, flash.end(), image.end() - 0x4000);
        cont->RomImage.seek(0);
        cont->RomImage.write(image.data(), image.size());
        expected = image;
    }

    nv7::SimulatedClock clock{10'000};
    nv7::ScopedProcessClock scopedClock{clock};
    nv7test::RecordingMemo memo;
    nv7test::RecordingDisplay display;
    std::unique_ptr<nv7sim::DeviceModel> model;
    std::unique_ptr<nv7::TFlashWrRXCont> cont;
    Bytes expected;
};

TEST_P(BootFlowOnModel, WholeUpdateLeavesTheImageInFlash) {
    const FlowCase& c = GetParam();
    ASSERT_TRUE(cont->OpenPort(1));
    if (c.userBoot) {
        ASSERT_TRUE(cont->SetProgMode()) << memo.all().toStdString();
        cont->Sleep(1000);
        cont->RxClear();
    }
    ASSERT_TRUE(cont->BootConnect()) << memo.all().toStdString();
    ASSERT_TRUE(cont->IdCodeCheck(c.userBoot)) << memo.all().toStdString();
    ASSERT_TRUE(cont->EraseUserArea(c.userBoot)) << memo.all().toStdString();
    ASSERT_TRUE(cont->ProgramUserArea(&display, c.userBoot)) << memo.all().toStdString();
    if (c.userBoot) {
        EXPECT_TRUE(cont->UserBootCrcQuery()) << memo.all().toStdString();
    } else {
        EXPECT_TRUE(cont->VerifyUserArea(&display, false)) << memo.all().toStdString();
    }
    EXPECT_TRUE(model->flash() == expected);
    EXPECT_EQ(display.gauge.back(), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Cpus, BootFlowOnModel,
    ::testing::Values(FlowCase{"Rx231UserBoot", nv7sim::Cpu::RX231, 5, true, true},
                      FlowCase{"Rx231BootProgram", nv7sim::Cpu::RX231, 5, false, false},
                      FlowCase{"Rx63TUserBoot", nv7sim::Cpu::RX63T, 7, true, false},
                      FlowCase{"Rx63TBootProgram", nv7sim::Cpu::RX63T, 7, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
