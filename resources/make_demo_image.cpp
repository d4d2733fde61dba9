// Writes the demo firmware image that the build embeds when no other image is
// given: 262144 bytes for 0xFFFC0000..0xFFFFFFFF that look like an RX
// program (code, constant tables, blank stretches, a fixed vector table) and
// carry the ROM version where the R/W's version query reads it. The content
// is deterministic, so every build embeds the same image and check value.
//
// Usage: make_demo_image OUTPUT
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sim/model/FirmwareLayout.h"

namespace {

namespace layout = nv7sim::layout;

// Nine characters, as the R/W reports them.
constexpr char kDemoRomVersion[] = "V1.0.9.00";
static_assert(sizeof kDemoRomVersion - 1 == layout::kRomVersionLength, "nine characters");

constexpr char kDemoBanner[] = "NV7 K505 R/W demo firmware";

// Spans, as offsets from the window start.
struct Span {
    std::uint32_t begin;
    std::uint32_t end;  // exclusive
};
// The application: code with two unused stretches left blank, then tables.
constexpr Span kStartupCode{0x00000, layout::kRomVersionOffset};
constexpr Span kApplicationCode{0x00400, 0x1A000};
constexpr std::array<Span, 2> kBlankInsideCode{{{0x08000, 0x09000}, {0x12000, 0x12800}}};
constexpr Span kConstantTables{0x1A000, 0x1C000};
// A small parameter block far from the code, the rest of the area blank.
constexpr Span kParameterBlock{0x30000, 0x30400};
// The user boot program and the fixed vector table at the very top.
constexpr Span kUserBootCode{layout::kUserBootStart - layout::kWindowStart, 0x3D800};
constexpr std::uint32_t kFixedVectors = 0x3FF80;

class Generator {
  public:
    explicit Generator(std::vector<std::uint8_t>& image) : image_(image) {}

    // Instruction-shaped bytes: short routines of RX-like opcodes with
    // operands, each ending in RTS and padded with NOP to a 4-byte boundary.
    void code(Span span) {
        std::uint32_t at = span.begin;
        while (at + 16 <= span.end) {
            const std::uint32_t routineEnd = std::min(span.end - 8, at + 16 + next() % 240);
            while (at < routineEnd)
                at = instruction(at);
            image_[at++] = 0x02;  // RTS
            while (at % 4 != 0 && at < span.end)
                image_[at++] = 0x03;  // NOP
        }
    }

    // Ascending 16-bit words and a byte table, as lookup tables look.
    void tables(Span span) {
        std::uint32_t at = span.begin;
        for (std::uint16_t word = 0; at + 2 <= span.begin + (span.end - span.begin) / 2; ++word) {
            image_[at++] = static_cast<std::uint8_t>(word * 37);
            image_[at++] = static_cast<std::uint8_t>((word * 37) >> 8);
        }
        for (std::uint32_t n = 0; at < span.end; ++at, ++n)
            image_[at] = static_cast<std::uint8_t>(n ^ (n >> 3));
    }

    void parameters(Span span) {
        for (std::uint32_t at = span.begin; at < span.end; ++at)
            image_[at] = static_cast<std::uint8_t>(next());
    }

    void text(std::uint32_t at, const char* text) {
        std::memcpy(&image_[at], text, std::strlen(text));
    }

    void blank(Span span) { std::memset(&image_[span.begin], 0xFF, span.end - span.begin); }

    // Every fixed vector points into the user boot program; the reset vector
    // (the last one) at its start.
    void fixedVectors() {
        for (std::uint32_t at = kFixedVectors; at < layout::kWindowSize; at += 4) {
            const std::uint32_t target =
                at + 4 == layout::kWindowSize
                    ? layout::kUserBootStart
                    : layout::kUserBootStart + 0x100 + (at - kFixedVectors) * 4;
            for (int i = 0; i < 4; ++i)
                image_[at + i] = static_cast<std::uint8_t>(target >> (8 * i));
        }
    }

  private:
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

    std::uint32_t instruction(std::uint32_t at) {
        // Opcode bytes of common RX forms with their operand lengths.
        struct Form {
            std::uint8_t opcode;
            int operands;
        };
        static constexpr std::array<Form, 10> kForms{{{0xFB, 5},    // MOV.L #imm32, Rd
                                                      {0x66, 1},    // MOV.L #uimm4, Rd
                                                      {0xEC, 1},    // MOV.L [Rs], Rd
                                                      {0xE3, 1},    // MOV.L Rs, [Rd]
                                                      {0x4B, 1},    // ADD Rs, Rd
                                                      {0x61, 1},    // CMP #uimm4, Rs
                                                      {0x05, 3},    // BSR.A
                                                      {0x20, 1},    // BEQ.B
                                                      {0x7E, 1},    // PUSH Rs
                                                      {0x6F, 1}}};  // POPM
        const Form& form = kForms[next() % kForms.size()];
        image_[at++] = form.opcode;
        for (int i = 0; i < form.operands; ++i)
            image_[at++] = static_cast<std::uint8_t>(next());
        return at;
    }

    std::vector<std::uint8_t>& image_;
    std::uint32_t state_ = 0x4E56374B;  // fixed seed: the image is the same every build
};

std::vector<std::uint8_t> makeImage() {
    std::vector<std::uint8_t> image(layout::kWindowSize, 0xFF);
    Generator make(image);
    make.code(kStartupCode);
    make.text(layout::kRomVersionOffset, kDemoRomVersion);
    make.text(layout::kRomVersionOffset + 0x10, kDemoBanner);
    make.code(kApplicationCode);
    for (const Span& span : kBlankInsideCode)
        make.blank(span);
    make.tables(kConstantTables);
    make.parameters(kParameterBlock);
    make.code(kUserBootCode);
    make.fixedVectors();
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const std::vector<std::uint8_t> image = makeImage();
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(image.data(), 1, image.size(), out) == image.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
