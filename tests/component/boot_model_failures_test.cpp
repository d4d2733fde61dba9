// The failure rows of the boot-mode flows against the in-process device
// model: each row arms a fault of the model, brings the device to the step
// under test, runs one flow or command and checks its result, every line it
// logs, the frame it ended with and, where it matters, how long it took.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "boot_fixture.h"

namespace {

using nv7test::Bytes;

// How far the device is brought, without faults firing, before the step.
enum class Stage {
    PowerOn,            // port open; in user-boot mode the user boot program runs
    Connected,          // BootConnect done
    CommandState,       // IdCodeCheck done: programming/erasure commands
    Erased,             // the user area erased
    HoldsImage,         // command state, the flash holding the image
    HoldsAlteredImage,  // the same with one byte at 0xFFFC0300 differing
};

enum class Flow {
    Connect,
    IdCodeCheck,
    Erase,
    Program,
    Verify,
    CrcQuery,
    SupportDeviceInquiry,
    UserAreaInquiry,
    StatusInquiry,
    MemoryRead,
    ReadLockBitStatus,
    LockBitEnable,
};

enum class On { Rx231, Rx63T, Both };

constexpr std::uint32_t kAlteredAddress = 0xFFFC0300;
// Stands in an expected line for the CRC the faulty reply carries.
constexpr char kWrongCrc[] = "{wrong crc}";

struct FailureRow {
    const char* name;
    On on;
    bool userBoot;
    const char* fault;  // the simulator's text form; nullptr for none
    Stage stage;
    Flow flow;
    const char* log;  // every line the step logs, in order, each ended by '\n' but the last
    bool result = false;
    const char* lastFrame = nullptr;     // how the last frame the device took begins
    std::uint64_t minMs = 0, maxMs = 0;  // the step's duration, 0 for unchecked
};

// The four value lines of the new bit rate selection.
#define RX231_VALUES "SPEED :19200\nFREQ :13.56MHz\n逓倍比１ :2\n逓倍比２ :1\n"
#define RX63T_VALUES "SPEED :19200\nFREQ :13.56MHz\n逓倍比１ :4\n逓倍比２ :2\n"
#define NOT_BLANK "エラーコード: 52\nUser ROM : NO BLANK\n"
#define THREE_READS "Read 失敗\nRead 失敗\nRead 失敗\n"

const FailureRow kRows[] = {
    // Bit-rate matching: the selections still go out, each failing on its own.
    {"NoEchoOfZero", On::Both, false, "noanswer:boot-00:*", Stage::PowerOn, Flow::Connect,
     "NG: ビットレート合わせ込み\nNG: デバイス選択"},
    {"FirstByteNotZero", On::Both, false, "error:boot-00", Stage::PowerOn, Flow::Connect,
     "NG: ビットレート合わせ込み\nNG: デバイス選択"},
    {"NoConfirmationOf55", On::Both, false, "noanswer:boot-55", Stage::PowerOn, Flow::Connect,
     "NG: ビットレート合わせ込み\nNG: デバイス選択"},
    {"ErrorInsteadOfE6", On::Both, true, "error:boot-55::FF", Stage::PowerOn, Flow::Connect,
     "NG: ビットレート合わせ込み\nNG: デバイス選択"},
    // Device selection; on the RX63T the clock mode steps follow and are
    // refused by a boot program still waiting for its device.
    {"DeviceSelectUnanswered", On::Rx231, false, "noanswer:boot-10", Stage::PowerOn, Flow::Connect,
     "NG: デバイス選択"},
    {"DeviceSelectUnanswered", On::Rx63T, false, "noanswer:boot-10", Stage::PowerOn, Flow::Connect,
     "NG: デバイス選択\nエラーコード: 54\nNG: クロックモード選択"},
    {"DeviceSelectError", On::Rx231, true, "error:boot-10::21", Stage::PowerOn, Flow::Connect,
     "エラーコード: 21\nNG: デバイス選択"},
    {"DeviceSelectError", On::Rx63T, false, "error:boot-10::21", Stage::PowerOn, Flow::Connect,
     "エラーコード: 21\nNG: デバイス選択\nエラーコード: 54\nNG: クロックモード選択"},
    // Clock mode steps (not on the RX231): a failed inquiry writes no line.
    {"ClockModeInquiryUnanswered", On::Rx63T, false, "noanswer:boot-21", Stage::PowerOn,
     Flow::Connect, ""},
    {"ClockModeInquirySumMismatch", On::Rx63T, true, "badsum:boot-21", Stage::PowerOn,
     Flow::Connect, ""},
    {"ClockModeInquiryErrorResponse", On::Rx63T, false, "error:boot-21::80", Stage::PowerOn,
     Flow::Connect, ""},
    {"ClockModeSelectUnanswered", On::Rx63T, false, "noanswer:boot-11", Stage::PowerOn,
     Flow::Connect, "NG: クロックモード選択"},
    {"ClockModeSelectError", On::Rx63T, false, "error:boot-11::22", Stage::PowerOn, Flow::Connect,
     "エラーコード: 22\nNG: クロックモード選択"},
    // New bit rate selection and its confirmation: the value lines, then NG.
    {"NewBitRateUnanswered", On::Rx231, false, "noanswer:boot-3F", Stage::PowerOn, Flow::Connect,
     RX231_VALUES "NG: 新ビットレート選択"},
    {"NewBitRateUnanswered", On::Rx63T, true, "noanswer:boot-3F", Stage::PowerOn, Flow::Connect,
     RX63T_VALUES "NG: 新ビットレート選択"},
    {"NewBitRateError", On::Rx231, true, "error:boot-3F::24", Stage::PowerOn, Flow::Connect,
     "エラーコード: 24\n" RX231_VALUES "NG: 新ビットレート選択"},
    {"NewBitRateError", On::Rx63T, false, "error:boot-3F::25", Stage::PowerOn, Flow::Connect,
     "エラーコード: 25\n" RX63T_VALUES "NG: 新ビットレート選択"},
    {"ConfirmationUnanswered", On::Rx231, false, "noanswer:boot-06", Stage::PowerOn, Flow::Connect,
     RX231_VALUES "NG: 新ビットレート選択"},
    {"ConfirmationUnanswered", On::Rx63T, false, "noanswer:boot-06", Stage::PowerOn, Flow::Connect,
     RX63T_VALUES "NG: 新ビットレート選択"},
    {"ConfirmationError", On::Rx231, false, "error:boot-06::FF", Stage::PowerOn, Flow::Connect,
     "エラーコード: FF\n" RX231_VALUES "NG: 新ビットレート選択"},
    {"ConfirmationError", On::Rx63T, true, "error:boot-06::FF", Stage::PowerOn, Flow::Connect,
     "エラーコード: FF\n" RX63T_VALUES "NG: 新ビットレート選択"},
    // ID code check; the device holds the code the controller tries second,
    // so the first is rejected on every run.
    {"TransitionUnanswered", On::Both, false, "noanswer:boot-40", Stage::Connected,
     Flow::IdCodeCheck, "NG: ID コードチェック"},
    {"TransitionErrorResponse", On::Both, true, "error:boot-40::54", Stage::Connected,
     Flow::IdCodeCheck, "NG: ID コードチェック"},
    {"BothIdCodesRejected", On::Both, false, "error:boot-60:*:54", Stage::Connected,
     Flow::IdCodeCheck, "エラーコード: 54\nエラーコード: 54\nNG: ID コードチェック", false,
     "60 10 ** ** ** ** ** ** ** ** ** ** ** ** ** ** ** ** **"},
    {"SecondIdCodeUnanswered", On::Both, true, "noanswer:boot-60:2", Stage::Connected,
     Flow::IdCodeCheck, "エラーコード: 61\nNG: ID コードチェック"},
    // Erasure. The blank check of a user area that is not blank is itself
    // answered with an error response (0x52, not erased).
    {"EraseSelectUnanswered", On::Both, false, "noanswer:boot-48", Stage::CommandState, Flow::Erase,
     NOT_BLANK "NG: 消去選択"},
    {"EraseSelectError", On::Both, true, "error:boot-48::54", Stage::CommandState, Flow::Erase,
     NOT_BLANK "エラーコード: 54\nNG: 消去選択"},
    {"BlockAddressError", On::Rx231, false, "error:boot-59@FFFFB000::51", Stage::CommandState,
     Flow::Erase, NOT_BLANK "エラーコード: 51\n9Erase 失敗 : 0x00000009\nNG: 消去", false,
     "59 04 FF FF FF FF A7"},
    {"BlockAddressErrorUserBoot", On::Rx231, true, "error:boot-59@FFFFB000::51",
     Stage::CommandState, Flow::Erase,
     NOT_BLANK "エラーコード: 51\n1Erase 失敗 : 0x00000001\nNG: 消去", false,
     "59 04 FF FF FF FF A7"},
    {"SixthBlockAddressUnanswered", On::Rx231, false, "noanswer:boot-59:6", Stage::CommandState,
     Flow::Erase, NOT_BLANK "5Erase 失敗 : 0x00000005\nNG: 消去", false, "59 04 FF FF FF FF A7"},
    {"BlockNumberError", On::Rx63T, false, "error:boot-58@2::51", Stage::CommandState, Flow::Erase,
     NOT_BLANK "0Erase 成功\n1Erase 成功\nエラーコード: 51\n2Erase 失敗\nNG: 消去", false,
     "58 01 FF A8"},
    {"BlockNumberErrorUserBoot", On::Rx63T, true, "error:boot-58@5::51", Stage::CommandState,
     Flow::Erase, NOT_BLANK "4Erase 成功\nエラーコード: 51\n5Erase 失敗\nNG: 消去", false,
     "58 01 FF A8"},
    {"FirstBlockNumberUnanswered", On::Rx63T, false, "noanswer:boot-58", Stage::CommandState,
     Flow::Erase, NOT_BLANK "0Erase 失敗\nNG: 消去", false, "58 01 FF A8"},
    // Programming: a block that is not acknowledged ends it without the
    // end-of-programming frame.
    {"AreaSelectUnanswered", On::Both, false, "noanswer:boot-43", Stage::Erased, Flow::Program,
     "NG: ユーザ領域書き込み選択"},
    {"AreaSelectError", On::Both, true, "error:boot-43::54", Stage::Erased, Flow::Program,
     "エラーコード: 54\nNG: ユーザ領域書き込み選択"},
    {"BlockError", On::Both, false, "error:boot-50@FFFC0100::53", Stage::Erased, Flow::Program,
     "エラーコード: 53\nWrite 失敗\nNG: Prog", false, "50 FF FC 01 00 "},
    {"ThirdBlockUnanswered", On::Both, true, "noanswer:boot-50:3", Stage::Erased, Flow::Program,
     "Write 失敗\nNG: Prog", false, "50 FF FC 02 00 "},
    // The RX23x boot program calls it a programming error (0x53).
    {"BlockNotErased", On::Rx231, false, nullptr, Stage::CommandState, Flow::Program,
     "エラーコード: 53\nWrite 失敗\nNG: Prog", false, "50 FF FC 00 00 "},
    {"BlockNotErased", On::Rx63T, false, nullptr, Stage::CommandState, Flow::Program,
     "エラーコード: 52\nWrite 失敗\nNG: Prog", false, "50 FF FC 00 00 "},
    // Read-back: three attempts per block; a failed read is logged each time.
    {"ReadSumMismatchOnce", On::Both, false, "badsum:boot-52@FFFC0000", Stage::HoldsImage,
     Flow::Verify, "Read 失敗\nOK: Verify", true},
    {"ReadUnansweredOnce", On::Both, false, "noanswer:boot-52@FFFC0200", Stage::HoldsImage,
     Flow::Verify, "Read 失敗\nOK: Verify", true},
    {"UserBootReadSumMismatchOnce", On::Both, true, "badsum:boot-FF@FFFC0000", Stage::HoldsImage,
     Flow::Verify, "Read 失敗\nOK: Verify", true},
    {"ReadSumMismatchAlways", On::Both, false, "badsum:boot-52@FFFC0000:*", Stage::HoldsImage,
     Flow::Verify, THREE_READS "NG: Verify", false, "52 09 01 FF FC 00 00 00 00 01 00 A8"},
    {"ReadUnansweredAlways", On::Both, false, "noanswer:boot-52@FFFC0100:*", Stage::HoldsImage,
     Flow::Verify, THREE_READS "NG: Verify", false, "52 09 01 FF FC 01 00 00 00 01 00 A7", 9000},
    {"ReadErrorResponseAlways", On::Both, false, "error:boot-52@FFFC0000:*:2A", Stage::HoldsImage,
     Flow::Verify, THREE_READS "NG: Verify", false, "52 09 01 FF FC 00 00 00 00 01 00 A8", 9000},
    {"DataDiffer", On::Both, false, nullptr, Stage::HoldsAlteredImage, Flow::Verify, "NG: Verify",
     false, "52 09 01 FF FC 03 00 00 00 01 00 A5"},
    // The user boot program's CRC query.
    {"CrcDiffers", On::Both, true, "badcrc", Stage::HoldsImage, Flow::CrcQuery,
     "CRC Data: 0x{wrong crc}"},
    {"CrcUnanswered", On::Both, true, "noanswer:boot-9F", Stage::HoldsImage, Flow::CrcQuery, "",
     false, nullptr, 1000, 1100},
    // An error response to 0x9F begins with 0x9F itself and is a byte short
    // of the reply: the query runs into its limit.
    {"CrcErrorResponse", On::Both, true, "error:boot-9F::80", Stage::HoldsImage, Flow::CrcQuery, "",
     false, nullptr, 1000, 1100},
    // Single commands.
    {"InquirySumMismatch", On::Both, false, "badsum:boot-20", Stage::CommandState,
     Flow::SupportDeviceInquiry, "", false, nullptr, 0, 100},
    {"InquiryWrongFirstByte", On::Both, false, "error:boot-25::80", Stage::CommandState,
     Flow::UserAreaInquiry, "", false, nullptr, 0, 100},
    {"InquiryUnanswered", On::Both, true, "noanswer:boot-4F", Stage::CommandState,
     Flow::StatusInquiry, "", false, nullptr, 1000, 1100},
    // The 262-byte reply takes about 140 ms on the line; its SUM fails it then.
    {"MemoryReadSumMismatch", On::Both, false, "badsum:boot-52@FFFC0000", Stage::CommandState,
     Flow::MemoryRead, "", false, nullptr, 0, 300},
    // Two bytes never make the five-byte head of a long reply.
    {"MemoryReadErrorResponse", On::Both, false, "error:boot-52::2A", Stage::CommandState,
     Flow::MemoryRead, "", false, nullptr, 3000, 3100},
    {"LockBitStatusError", On::Both, false, "error:boot-71@FFFFF800::2A", Stage::CommandState,
     Flow::ReadLockBitStatus, "エラーコード: 2A"},
    {"LockBitStatusUnanswered", On::Both, false, "noanswer:boot-71", Stage::CommandState,
     Flow::ReadLockBitStatus, "", false, nullptr, 1000, 1100},
    {"AckCommandError", On::Both, true, "error:boot-7A::80", Stage::CommandState,
     Flow::LockBitEnable, "エラーコード: 80"},
};

#undef RX231_VALUES
#undef RX63T_VALUES
#undef NOT_BLANK
#undef THREE_READS

struct Case {
    const FailureRow* row;
    nv7sim::Cpu cpu;
    std::string name;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const FailureRow& row : kRows) {
        if (row.on != On::Rx63T)
            all.push_back({&row, nv7sim::Cpu::RX231, std::string(row.name) + "_Rx231"});
        if (row.on != On::Rx231)
            all.push_back({&row, nv7sim::Cpu::RX63T, std::string(row.name) + "_Rx63T"});
    }
    return all;
}

class BootFailureOnModel : public ::testing::TestWithParam<Case>, protected nv7test::ModelBoot {
  protected:
    // Brings the device to the row's stage; false when a step of the way failed.
    bool prepare(const FailureRow& row) {
        const Bytes image = demoImage();
        loadImage(image);
        if (row.stage == Stage::HoldsImage || row.stage == Stage::HoldsAlteredImage) {
            Bytes flash = image;
            if (row.stage == Stage::HoldsAlteredImage)
                flash[kAlteredAddress - 0xFFFC0000] ^= 0x01;
            model->loadFlash(flash);
        }
        if (!openOnModel(row.userBoot))
            return false;
        if (row.stage == Stage::PowerOn)
            return true;
        if (!cont->BootConnect())
            return false;
        if (row.stage == Stage::Connected)
            return true;
        if (!cont->IdCodeCheck(row.userBoot))
            return false;
        if (row.stage != Stage::Erased)
            return true;
        return cont->EraseUserArea(row.userBoot);
    }

    bool run(Flow flow, bool userBoot) {
        std::array<std::uint8_t, nv7::TFlashWrRXCont::kSizedReplyBytes> buffer{};
        std::int32_t length = 0;
        std::uint8_t status = 0;
        switch (flow) {
            case Flow::Connect:
                return cont->BootConnect();
            case Flow::IdCodeCheck:
                return cont->IdCodeCheck(userBoot);
            case Flow::Erase:
                return cont->EraseUserArea(userBoot);
            case Flow::Program:
                return cont->ProgramUserArea(&display, userBoot);
            case Flow::Verify:
                return cont->VerifyUserArea(&display, userBoot);
            case Flow::CrcQuery:
                return cont->UserBootCrcQuery();
            case Flow::SupportDeviceInquiry:
                return cont->SupportDeviceInquiry(buffer.data(), length);
            case Flow::UserAreaInquiry:
                return cont->UserAreaInquiry(buffer.data(), length);
            case Flow::StatusInquiry:
                return cont->BootStatusInquiry(buffer.data(), length);
            case Flow::MemoryRead:
                return cont->MemoryRead(0x01, 0xFFFC0000, 256, userBoot, length);
            case Flow::ReadLockBitStatus:
                return cont->ReadLockBitStatus(0xFFFFF800, status);
            case Flow::LockBitEnable:
                return cont->LockBitEnable();
        }
        return false;
    }

    QStringList expectedLines(const FailureRow& row) {
        QString text = QString::fromUtf8(row.log);
        const auto wrongCrc = static_cast<unsigned>(cont->RomImageCrc() ^ 0x5A5A);
        text.replace(QLatin1String(kWrongCrc),
                     QStringLiteral("%1").arg(wrongCrc, 4, 16, QLatin1Char('0')).toUpper());
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
};

TEST_P(BootFailureOnModel, EndsInItsResultAndLogLines) {
    const FailureRow& row = *GetParam().row;
    nv7test::ModelSetup setup;
    setup.cpu = GetParam().cpu;
    setup.userBoot = row.userBoot;
    setup.protectedById = true;
    if (row.fault)
        setup.faults = {row.fault};
    ASSERT_TRUE(buildOnModel(setup));
    ASSERT_TRUE(prepare(row)) << memo.all().toStdString();
    ASSERT_EQ(faultsFired, 0) << "the fault fired before the step under test";

    memo.lines.clear();
    heard.clear();
    const std::uint64_t start = clock.now();
    const bool result = run(row.flow, row.userBoot);
    const std::uint64_t elapsed = clock.now() - start;

    EXPECT_EQ(result, row.result);
    EXPECT_EQ(memo.lines, expectedLines(row));
    if (row.fault) {
        EXPECT_GE(faultsFired, 1) << "the fault never fired";
    }
    if (row.lastFrame) {
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back().rfind(row.lastFrame, 0), 0u)
            << "last frame: " << heard.back().substr(0, 40);
    }
    if (row.minMs) {
        EXPECT_GE(elapsed, row.minMs);
    }
    if (row.maxMs) {
        EXPECT_LE(elapsed, row.maxMs);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BootFailureOnModel, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
