// Writes the seeds of the two reply targets: a right answer to each command
// they run, some wrong ones, and some that come in pieces. Frames are built
// with the protocol's own builders and sums, so each seed starts the fuzzer
// on a reply the controller accepts.
//
// usage: nv7fuzz-seeds DIR   (writes DIR/boot-replies/* and DIR/rw-replies/*)

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "FuzzSupport.h"
#include "boot/BootProtocol.h"
#include "link/RwFrame.h"

namespace {

using nv7fuzz::Bytes;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Byte 1 of an input: whole, or one byte every 60 ms, or 3 bytes every 4 ms.
constexpr std::uint8_t kWhole = 0x00;
constexpr std::uint8_t kByteEvery60Ms = 0xF1;
constexpr std::uint8_t kThreeEvery4Ms = 0x13;

// code, size, data, SUM
Bytes sizedReply(std::uint8_t code, const Bytes& data) {
    Bytes frame{code, static_cast<std::uint8_t>(data.size())};
    frame = frame + data;
    frame.push_back(nv7::BootFrameSum(frame.data(), frame.size()));
    return frame;
}

// code, 4 size bytes, data, SUM
Bytes longReply(std::uint8_t code, const Bytes& data) {
    const auto size = static_cast<std::uint32_t>(data.size());
    Bytes frame{code, static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
    frame = frame + data;
    frame.push_back(nv7::BootFrameSum(frame.data(), frame.size()));
    return frame;
}

Bytes text(const char* characters) {
    return Bytes(characters, characters + qstrlen(characters));
}

// An R/W reply: accepted ('0') or refused ('1').
Bytes rwReply(const Bytes& data, bool accepted = true) {
    return nv7::BuildRwFrame(accepted ? nv7::kResponseAccepted : 0x31, data);
}

void write(const QString& dir, const char* name, const Bytes& bytes) {
    QFile file(dir + QLatin1Char('/') + QLatin1String(name));
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()));
}

// The user boot program's CRC of the controller's blank image.
std::uint16_t blankImageCrc() {
    nv7fuzz::FuzzedController k({}, {});
    return k.cont->RomImageCrc();
}

void writeBootSeeds(const QString& dir) {
    // Byte 0: the command, in the order of the target's Command.
    write(dir, "ack", {0, kWhole, nv7::kBootAck});
    write(dir, "ack-error", {0, kWhole, 0x15, 0x29});
    const Bytes area = {0x01, 0xFF, 0xFC, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    write(dir, "sized", Bytes{1, kWhole} + sizedReply(nv7::kReplySupportDevice, area));
    write(dir, "sized-pieces",
          Bytes{1, kThreeEvery4Ms} + sizedReply(nv7::kReplySupportDevice, area));
    write(dir, "sized-wrong-code", Bytes{1, kWhole} + sizedReply(nv7::kReplyUserArea, area));
    write(dir, "long", Bytes{2, kWhole} + longReply(nv7::kReplyMemoryRead, Bytes(16, 0xA5)));
    write(dir, "long-too-large", {2, kWhole, nv7::kReplyMemoryRead, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
    write(dir, "long-pieces",
          Bytes{2, kThreeEvery4Ms} + longReply(nv7::kReplyMemoryRead, Bytes(40, 0x3C)));
    const std::uint16_t crc = blankImageCrc();
    const auto high = static_cast<std::uint8_t>(crc >> 8);
    const auto low = static_cast<std::uint8_t>(crc);
    write(dir, "crc", {3, kWhole, nv7::kReplyCrc, high, low});
    write(dir, "crc-wrong", {3, kWhole, nv7::kReplyCrc, low, high});
    write(dir, "transition-id-code", {4, kWhole, nv7::kBootStateIdCodeWanted});
    write(dir, "transition-done", {4, kWhole, 0x06});
    write(dir, "lock-bit", {5, kWhole, 0x00});
    write(dir, "lock-bit-error", {5, kWhole, nv7::kBootLockBitError, 0x20});
    write(dir, "bit-rate-match",
          {6, kByteEvery60Ms, nv7::kBootMatchByte, nv7::kBootMatchConfirmed});
    write(dir, "new-bit-rate", {7, kByteEvery60Ms, nv7::kBootAck, nv7::kBootAck});
    // Echo, confirmation, device select ACK, new bit rate ACK and its confirmation.
    write(dir, "connect-rx231",
          {8, kByteEvery60Ms, nv7::kBootMatchByte, nv7::kBootMatchConfirmed, 0x46, nv7::kBootAck,
           nv7::kBootAck});
    // The RX63T also answers the clock mode inquiry and selection.
    write(dir, "connect-rx63t",
          Bytes{9, kByteEvery60Ms, nv7::kBootMatchByte, nv7::kBootMatchConfirmed, nv7::kBootAck} +
              sizedReply(nv7::kReplyClockMode, {0x01}) +
              Bytes{nv7::kBootAck, nv7::kBootAck, nv7::kBootAck});
}

void writeRwSeeds(const QString& dir) {
    // Byte 0: what runs, in the order of the target's Run; bytes 2 to 4 its parameters.
    const Bytes version = rwReply(Bytes{0x90} + text("K505V1.09"));
    const Bytes model = rwReply(Bytes{0x93} + text("NV7-K505 "));
    const Bytes noise = {nv7::kCr, nv7::kStx, 0x00, 0x4F};
    write(dir, "find-version", Bytes{0, kWhole, 17, 0x90, 0x03} + noise + version);
    write(dir, "find-any", Bytes{0, kWhole, 7, 0, 0} + rwReply({}));
    write(dir, "version", Bytes{1, kWhole, 0, 0, 0} + version);
    write(dir, "version-pieces", Bytes{1, kThreeEvery4Ms, 0, 0, 0} + noise + version);
    // More than the receive ring holds comes before the reply.
    write(dir, "version-after-chatter",
          Bytes{1, kWhole, 0, 0, 0} + Bytes(nv7::ReceiveRing::kCapacity + 16, 0x55) + version);
    write(dir, "version-refused", Bytes{1, kWhole, 0, 0, 0} + rwReply({0x90}, false) + version);
    write(dir, "model", Bytes{2, kWhole, 0, 0, 0} + model);
    write(dir, "model-pieces", Bytes{2, kByteEvery60Ms, 0, 0, 0} + model);
    write(dir, "dousa-mode",
          Bytes{3, kWhole, 0, 0, 0} + rwReply({0x00, 0x01, 0x02, 0x48, 0x01, 0, 0, 0, 0}));
    write(dir, "eeprom",
          Bytes{4, kWhole, 0, 0x10, 2} + rwReply({0x70, 0x10, 0x02, 0x11, 0x22, 0x33, 0x44}));
    write(dir, "eeprom-block-3",
          Bytes{4, kThreeEvery4Ms, 3, 0x00, 1} + rwReply({0x83, 0x00, 0x01, 0xAB, 0xCD}));
    write(dir, "pass-through", Bytes{5, kWhole, 10, 0x4F, 1} + rwReply({0x01, 0x02, 0x03}));
    write(dir, "prog-mode", Bytes{6, kWhole, 0, 0, 0} + rwReply({}));
    write(dir, "prog-mode-refused", Bytes{6, kWhole, 0, 0, 0} + rwReply({}, false));
    write(dir, "tx-on-off", Bytes{7, kWhole, 1, 0, 0} + rwReply({0x9E, 0x01}));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nv7fuzz-seeds DIR\n");
        return 2;
    }
    const QString root = QFile::decodeName(argv[1]);
    const QString boot = root + QStringLiteral("/boot-replies");
    const QString rw = root + QStringLiteral("/rw-replies");
    FUZZ_CHECK(QDir().mkpath(boot) && QDir().mkpath(rw));
    writeBootSeeds(boot);
    writeRwSeeds(rw);
    return 0;
}
