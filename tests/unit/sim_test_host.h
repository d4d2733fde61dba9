/*
 * Frame builders put a command, its data and the checksum into bytes; Host gives these to a
 * DeviceModel and steps its clock from one output time to the next to collect the reply. Sending
 * and reading share now and baud, and in Host's own methods the clock moves in wait alone. The
 * helpers that assert leave just themselves on a failure, so the calling test goes on after it.
 */
#pragma once

// A tiny host for driving the device model on a simulated clock: it speaks
// the protocols byte by byte, independent of the tool's controller.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sim/model/BootProgram.h"
#include "sim/model/DeviceModel.h"
#include "sim/model/Firmware.h"

namespace simtest {

using Bytes = std::vector<std::uint8_t>;
using nv7sim::Cpu;
using nv7sim::DeviceConfig;
using nv7sim::DeviceModel;

// testConfig gives the device these same strings, so enterProgramMode and a plain connect() send
// codes that match the ones configured.
inline const std::string kProgramCode = "NV7PROG01";
inline const std::string kIdCode1 = "NV7-ID-CODE-0001";
inline const std::string kIdCode2 = "NV7-ID-CODE-0002";

inline DeviceConfig testConfig(Cpu cpu = Cpu::RX231) {
    DeviceConfig config;
    config.cpu = cpu;
    config.programModeCode = kProgramCode;
    config.idCode1 = kIdCode1;
    config.idCode2 = kIdCode2;
    return config;
}

inline Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The size byte counts the data alone: 4 data bytes give a frame of 7. More than 255 would not fit
// the cast.
inline Bytes bootFrame(std::uint8_t code, const Bytes& data) {
    Bytes frame = {code, static_cast<std::uint8_t>(data.size())};
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(nv7sim::boot::sumOf(frame.data(), frame.size()));
    return frame;
}

inline Bytes be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// Unlike bootFrame this carries no size byte; the data length shows nowhere in the frame.
inline Bytes programFrame(std::uint32_t address, const Bytes& data) {
    Bytes frame = {0x50};
    Bytes a = be32(address);
    frame.insert(frame.end(), a.begin(), a.end());
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(nv7sim::boot::sumOf(frame.data(), frame.size()));
    return frame;
}

// The sum covers everything from 0x02 through 0x03 and the closing 0x0D stays outside it, so the
// order of these last three pushes matters.
inline Bytes rwFrame(std::uint8_t command, const Bytes& data) {
    Bytes frame = {0x02, 0x00, command, static_cast<std::uint8_t>(data.size())};
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(0x03);
    frame.push_back(nv7sim::rw::frameSum(frame.data(), frame.size()));
    frame.push_back(0x0D);
    return frame;
}

// The length test comes first because reply[1] is read next. A size byte of 4 asks for 7 bytes in
// all, and the sum is taken over the checksum too.
inline bool sizedReplyValid(const Bytes& reply) {
    return reply.size() >= 3 && reply.size() == reply[1] + 3u &&
           nv7sim::boot::sumOf(reply.data(), reply.size()) == 0;
}

class Host {
  public:
    explicit Host(DeviceConfig config) : device(std::move(config)) {}

    void send(const Bytes& bytes) { device.hostWrite(bytes.data(), bytes.size(), baud, now); }

    // Collects what arrives within ms, or until count bytes are in; the
    // clock stops at the last byte when count is reached, else at the limit.
    Bytes wait(std::uint64_t ms, std::size_t count = std::numeric_limits<std::size_t>::max()) {
        Bytes got;
        std::uint64_t end = now + ms;
        while (got.size() < count) {
            auto next = device.nextOutputTime();
            if (!next || *next > end)
                break;
            // Output that was due before now is read now; the clock does not run backwards.
            now = std::max(now, *next);
            // One read can bring several bytes, so the result may be longer than count.
            Bytes part = device.hostRead(baud, now);
            if (!part.empty())
                lastByteAt = now;
            got.insert(got.end(), part.begin(), part.end());
        }
        // Silence takes its full time: at now = 500, wait(100) without output ends at 600. With
        // the default count this holds for every call.
        if (got.size() < count)
            now = end;
        return got;
    }

    Bytes exchange(const Bytes& request, std::uint64_t ms = 1000,
                   std::size_t count = std::numeric_limits<std::size_t>::max()) {
        send(request);
        return wait(ms, count);
    }

    // The R/W firmware into its user boot program, as an update does it.
    void enterProgramMode() {
        Bytes request = {0x9B};
        Bytes code = text(kProgramCode);
        request.insert(request.end(), code.begin(), code.end());
        // The third byte of the reply is the status. at() throws on a reply that is too short,
        // which fails the test instead of reading past the end.
        ASSERT_EQ(exchange(rwFrame(0x4E, request)).at(2), 0x30);
        wait(1000);
    }

    // Bit-rate matching through the ID code check; ends in the command state.
    void connect(const std::string& idCode = kIdCode1) {
        const auto& traits = nv7sim::traitsOf(device.config().cpu);
        ASSERT_EQ(exchange({0x00}, 50), Bytes{0x00});
        ASSERT_EQ(exchange({0x55}), Bytes{0xE6});
        ASSERT_EQ(exchange(bootFrame(0x10, text(traits.deviceCode))),
                  Bytes{traits.deviceSelectAck});
        if (traits.clockModeSteps) {
            ASSERT_EQ(exchange(bootFrame(0x11, {0x00})), Bytes{0x06});
        }
        // Asks for the speed already in use, so baud can stay as it is for the steps that follow.
        ASSERT_EQ(exchange(newBitRateFrame(19200)), Bytes{0x06});
        wait(100);
        ASSERT_EQ(exchange({0x06}), Bytes{0x06});
        ASSERT_EQ(exchange({0x40}), Bytes{0x16});
        ASSERT_EQ(exchange(bootFrame(0x60, text(idCode))), Bytes{traits.idCheckAck});
    }

    Bytes newBitRateFrame(std::uint32_t rate) const {
        // The rate goes out in hundreds, high byte first: 19200 becomes 192, sent as 00 C0, and
        // 115200 becomes 1152, sent as 04 80.
        auto r = static_cast<std::uint16_t>(rate / 100);
        Bytes data = {static_cast<std::uint8_t>(r >> 8), static_cast<std::uint8_t>(r)};
        if (nv7sim::traitsOf(device.config().cpu).clockModeSteps) {
            data.insert(data.end(), {0x05, 0x4C, 0x02, 0x04, 0x02});  // 13.56 MHz, x4, x2
        } else {
            data.insert(data.end(), {0x00, 0x00, 0x02, 0x02, 0x01});
        }
        return bootFrame(0x3F, data);
    }

    DeviceModel device;
    std::uint64_t now = 0;
    std::uint32_t baud = 19200;
    std::uint64_t lastByteAt = 0;
};

// An image for the firmware part: a few blocks with content, a version text.
inline Bytes testImage(const std::string& version) {
    Bytes image(nv7sim::layout::kWindowSize, 0xFF);
    // Gives 1, 8, 15 and so on, wrapping at 256; since 7 is odd, the pattern takes all 256 values
    // before it repeats.
    for (std::uint32_t i = 0; i < 0x1000; ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (std::uint32_t i = 0; i < 0x100; ++i)
        image[0x20000 + i] = static_cast<std::uint8_t>(i);
    std::copy(version.begin(), version.end(), image.begin() + nv7sim::layout::kRomVersionOffset);
    return image;
}

}  // namespace simtest
