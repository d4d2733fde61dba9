/*
 * Exercises the serial link from the bottom up: the byte ring, the tick timer, the framing and
 * then TFlashWrRXCont itself. Most container tests use a scripted port that is also the message
 * pump, so injected bytes reach the container's ring when messages are processed, and log text
 * ends in a recording memo. Time comes from a SimulatedClock that ScopedProcessClock puts in place
 * for the process, so waits can be checked to the millisecond. The port is moved into LinkServices
 * before the container is built, so tests take a raw pointer to it first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "flows/ControllerLog.h"
#include "link/FlashWrRx1.h"
#include "link/ReceiveRing.h"
#include "link/RwFrame.h"
#include "support/FakeServices.h"

namespace {

using nv7::ReceiveRing;
using nv7::TFlashWrRXCont;
using nv7test::Bytes;

// ---- the receive ring ------------------------------------------------------

TEST(ReceiveRing, BytesStraddlingTheEndWrapToIndexZero) {
    ReceiveRing ring;
    // Starting at 16382 puts two bytes in the last two slots and the third at index 0. The write
    // position ends at (16382 + 3) mod 16384 = 1, and reading the three back brings the read
    // position to the same 1.
    ring.setPositionsForTest(16382);
    const std::uint8_t bytes[] = {0xA1, 0xA2, 0xA3};
    EXPECT_EQ(ring.store(bytes, 3), 0u);
    EXPECT_EQ(ring.storage()[16382], 0xA1);
    EXPECT_EQ(ring.storage()[16383], 0xA2);
    EXPECT_EQ(ring.storage()[0], 0xA3);
    EXPECT_EQ(ring.writePosition(), 1);
    EXPECT_EQ(ring.count(), 3);
    EXPECT_EQ(ring.take(), 0xA1);
    EXPECT_EQ(ring.take(), 0xA2);
    EXPECT_EQ(ring.take(), 0xA3);
    EXPECT_EQ(ring.count(), 0);
    EXPECT_EQ(ring.readPosition(), 1);
}

TEST(ReceiveRing, ClearPutsBothPositionsToZeroEvenWhenEmpty) {
    ReceiveRing ring;
    // Both positions stand at 500 with nothing unread, so a clear that returned early on a count
    // of zero would leave them there and the next byte would land at index 500.
    ring.setPositionsForTest(500);
    ring.clear();
    EXPECT_EQ(ring.writePosition(), 0);
    EXPECT_EQ(ring.readPosition(), 0);
    const std::uint8_t b = 0x5A;
    ring.store(&b, 1);
    EXPECT_EQ(ring.storage()[0], 0x5A);
}

TEST(ReceiveRing, OverflowDropsTheExcessAndKeepsUnreadBytes) {
    ReceiveRing ring;
    ring.setPositionsForTest(100);
    Bytes first(16000);
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(ring.store(first.data(), first.size()), 0u);
    Bytes more(1000, 0xEE);
    // The ring holds 16383 bytes, one fewer than its 16384 slots. With 16000 unread there is room
    // for 383, so 383 of the 1000 go in and store returns the other 617 as dropped.
    EXPECT_EQ(ring.store(more.data(), more.size()), 1000u - 383u);
    EXPECT_EQ(ring.count(), ReceiveRing::kCapacity);
    // The oldest unread bytes are intact and come out first.
    for (std::size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(ring.take(), static_cast<std::uint8_t>(i)) << i;
    }
    EXPECT_EQ(ring.count(), 383);
    EXPECT_EQ(ring.store(more.data(), 1), 0u);  // room again once read
}

TEST(ReceiveRing, TakeOnEmptyRingDoesNotMoveThePositions) {
    ReceiveRing ring;
    ring.take();
    EXPECT_EQ(ring.count(), 0);
    EXPECT_EQ(ring.readPosition(), 0);
}

// ---- TickTimeout ----------------------------------------------------------------

TEST(TickTimeout, StaysRightAcrossTheCounterWrap) {
    // The 32-bit counter starts at 0xFFFFFE0C, so the 1000 ms span runs through zero. Elapsed time
    // has to be an unsigned difference, not a comparison of two tick values.
    nv7::SimulatedClock clock(0xFFFFFFFFull - 499);  // 500 ms before the wrap
    nv7::ScopedProcessClock scoped(clock);
    EXPECT_TRUE(nv7::TickTimeout(0, 1000));
    clock.advance(999);
    // Mode 0 above started the timer; mode 1 asks whether the limit has passed, which is false at
    // 999 ms and true at exactly 1000.
    EXPECT_FALSE(nv7::TickTimeout(1, 1000));
    clock.advance(1);
    EXPECT_TRUE(nv7::TickTimeout(1, 1000));
    EXPECT_FALSE(nv7::TickTimeout(2, 0));
    // From 0xFFFFFFF0 to 5 is 16 ticks up to the wrap and 5 after it, 21 in total. A limit equal
    // to the elapsed time counts as reached; 22 does not.
    EXPECT_TRUE(nv7::TickElapsed(5, 0xFFFFFFF0u, 21));
    EXPECT_FALSE(nv7::TickElapsed(5, 0xFFFFFFF0u, 22));
}

// ---- frames ------------------------------------------------------------------

struct FrameCase {
    const char* name;
    std::uint8_t code;
    Bytes data;
    // The whole expected frame: 0x02, 0x00, the code, the data length, the data, 0x03, the sum and
    // 0x0D. The sum covers what stands before it: for code 0x4E with data 0x9D it is 0x02 + 0x00 +
    // 0x4E + 0x01 + 0x9D + 0x03 = 0xF1.
    Bytes frame;
};

class FixedFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FixedFrames, AreByteExact) {
    const FrameCase& c = GetParam();
    EXPECT_EQ(nv7::BuildRwFrame(c.code, c.data), c.frame) << c.name;
}

// The last row shows that a frame without data keeps its length byte, as 0. None of these sums
// goes past 0xFF, so the wrap has a test of its own after the table.
INSTANTIATE_TEST_SUITE_P(
    Commands, FixedFrames,
    ::testing::Values(
        FrameCase{"RwRestart", 0x4E, {0x9D}, {0x02, 0x00, 0x4E, 0x01, 0x9D, 0x03, 0xF1, 0x0D}},
        FrameCase{"IfRestart", 0x45, {0x0A}, {0x02, 0x00, 0x45, 0x01, 0x0A, 0x03, 0x55, 0x0D}},
        FrameCase{"Esp32ParamSysMode",
                  0x45,
                  {0x04, 0x08, 0x01},
                  {0x02, 0x00, 0x45, 0x03, 0x04, 0x08, 0x01, 0x03, 0x5A, 0x0D}},
        FrameCase{"DousaModeGet", 0x4F, {0x00}, {0x02, 0x00, 0x4F, 0x01, 0x00, 0x03, 0x55, 0x0D}},
        FrameCase{"GetRomVersion",
                  0x4F,
                  {0x90, 0x00},
                  {0x02, 0x00, 0x4F, 0x02, 0x90, 0x00, 0x03, 0xE6, 0x0D}},
        FrameCase{"GetIfbRomVersion",
                  0x45,
                  {0x90, 0x00},
                  {0x02, 0x00, 0x45, 0x02, 0x90, 0x00, 0x03, 0xDC, 0x0D}},
        FrameCase{"GetModelName", 0x4F, {0x93}, {0x02, 0x00, 0x4F, 0x01, 0x93, 0x03, 0xE8, 0x0D}},
        FrameCase{"EepromInit", 0x4E, {0x71}, {0x02, 0x00, 0x4E, 0x01, 0x71, 0x03, 0xC5, 0x0D}},
        FrameCase{"Empty", 0x4F, {}, {0x02, 0x00, 0x4F, 0x00, 0x03, 0x54, 0x0D}}));

TEST(RwSum, WrapsModulo256) {
    const Bytes bytes{0xFF, 0xFF, 0x03};
    // 0xFF + 0xFF + 0x03 is 0x201, of which the low byte 0x01 is kept.
    EXPECT_EQ(nv7::RwSum(bytes.data(), bytes.size()), 0x01);
    EXPECT_EQ(nv7::RwSum(nullptr, 0), 0x00);
}

// ---- the controller's log and transport --------------------------------------

class Transport : public ::testing::Test {
  protected:
    Transport() {
        auto port = std::make_unique<nv7test::ScriptedPort>(clock);
        // Taken before the move below, because port is empty afterwards. The pointer does not own
        // the port.
        device = port.get();
        nv7::LinkServices services;
        services.port = std::move(port);
        services.pump = device;
        services.messageBox = &box;
        services.accessSettings = nv7test::demoAccessSettings;
        cont = std::make_unique<TFlashWrRXCont>(&display, &memo, settings, std::move(services));
    }

    // The order of these members matters. The scoped clock refers to clock and so follows it, and
    // cont comes last so that it is destroyed first, while the memo, message box and display it
    // was given still exist.
    nv7::SimulatedClock clock{1000};
    nv7::ScopedProcessClock scopedClock{clock};
    nv7test::RecordingMemo memo;
    nv7test::RecordingMessageBox box;
    nv7test::RecordingDisplay display;
    nv7::TFlashWrConfig settings;
    nv7test::ScriptedPort* device = nullptr;
    std::unique_ptr<TFlashWrRXCont> cont;
};

TEST_F(Transport, ConstructorTakesTheSettingsAndClosedPort) {
    EXPECT_EQ(device->portName(), QStringLiteral("COM1"));
    EXPECT_EQ(device->baudRate(), 19200);
    EXPECT_FALSE(device->isOpen());
    EXPECT_FALSE(cont->fDispDebugInfo);
    EXPECT_TRUE(cont->fDispTxInfo);
    EXPECT_TRUE(cont->fDispRecInfo);
    EXPECT_FALSE(cont->LinkReady);
    EXPECT_FALSE(cont->RomDataLoaded);
    EXPECT_EQ(cont->RomImage.size(), 262144u);
    EXPECT_EQ(cont->RomImage.bytes()[1234], 0xFF);
}

TEST(TransportSettings, PortZeroBecomesCom1AndFlowAndParityMap) {
    nv7::SimulatedClock clock;
    struct Case {
        int flow;
        nv7::FlowControl expectedFlow;
        int parity;
        nv7::Parity expectedParity;
    };
    // Flow values outside 0 to 2, here 3 and -1, fall back to no flow control. The flow and parity
    // columns are independent and merely share rows.
    const Case cases[] = {{0, nv7::FlowControl::None, 0, nv7::Parity::None},
                          {1, nv7::FlowControl::Hardware, 1, nv7::Parity::Odd},
                          {2, nv7::FlowControl::Software, 2, nv7::Parity::Even},
                          {3, nv7::FlowControl::None, 3, nv7::Parity::Mark},
                          {-1, nv7::FlowControl::None, 4, nv7::Parity::Space}};
    for (const Case& c : cases) {
        auto port = std::make_unique<nv7test::ScriptedPort>(clock);
        auto* raw = port.get();
        nv7::TFlashWrConfig settings;
        settings.Port = 0;
        settings.FlowCont = c.flow;
        settings.ParityBits = c.parity;
        nv7::LinkServices services;
        services.port = std::move(port);
        TFlashWrRXCont cont(nullptr, nullptr, settings, std::move(services));
        EXPECT_EQ(raw->portName(), QStringLiteral("COM1"));
        EXPECT_EQ(cont.FlashWrConfig.Port, 1);
        EXPECT_EQ(raw->flow_, c.expectedFlow) << c.flow;
        EXPECT_EQ(raw->parity_, c.expectedParity) << c.parity;
    }
}

TEST_F(Transport, AddLogWritesOnlyForcedLinesWithoutDebugDisplay) {
    cont->AddLog(QStringLiteral("hidden"));
    cont->AddLog(QStringLiteral("shown"), true);
    cont->fDispDebugInfo = true;
    cont->AddLog(QStringLiteral("debug"));
    EXPECT_EQ(memo.lines, (QStringList{QStringLiteral("shown"), QStringLiteral("debug")}));
}

// The flows' log is the controller's: the same rule into the same memo.
TEST_F(Transport, ControllerLogKeepsTheSinksRule) {
    nv7::ControllerLog log(*cont);
    log.WriteLog(QStringLiteral("hidden"), false);
    log.WriteLog(QStringLiteral("shown"), true);
    cont->fDispDebugInfo = true;
    log.WriteLog(QStringLiteral("debug"), false);
    EXPECT_EQ(memo.lines, (QStringList{QStringLiteral("shown"), QStringLiteral("debug")}));
}

TEST_F(Transport, MemoIsEmptiedAtAThousandLines) {
    // The limit is tested before a line is added. The 1000th line still joins the others without a
    // clear; the next one finds 1000 lines, empties the memo and is left as its only line.
    for (int i = 0; i < 999; ++i)
        cont->AddLog(QString::number(i), true);
    EXPECT_EQ(memo.lineCount(), 999);
    cont->AddLog(QStringLiteral("1000th"), true);
    EXPECT_EQ(memo.lineCount(), 1000);
    EXPECT_EQ(memo.clears, 0);
    cont->AddLog(QStringLiteral("next"), true);
    EXPECT_EQ(memo.lines, QStringList{QStringLiteral("next")});
}

TEST_F(Transport, AddLogWithoutMemoDoesNothing) {
    cont->SetMemo(nullptr);
    cont->AddLog(QStringLiteral("x"), true);
    cont->SetMemo(&memo);
    EXPECT_TRUE(memo.lines.isEmpty());
}

TEST_F(Transport, SendBytesLogsTheTransmitDumpOnlyWithDebugDisplay) {
    ASSERT_TRUE(cont->OpenPort(1));
    const Bytes frame{0x02, 0x00, 0x4E, 0x01, 0x9D, 0x03, 0xF1, 0x0D};
    EXPECT_EQ(cont->SendBytes(frame.data(), frame.size(), true), 8);
    EXPECT_TRUE(memo.lines.isEmpty());
    cont->fDispDebugInfo = true;
    // Of the three sends with debug display on, the first logs its eight bytes, the second logs a
    // bare prefix for a length of 0, and the quiet one logs nothing. They still reach the port, as
    // did the send before the switch, hence four writes.
    cont->SendBytes(frame.data(), frame.size(), true);
    cont->SendBytes(frame.data(), 0, true);
    cont->SendBytes(frame.data(), frame.size(), true, true);  // quiet
    EXPECT_EQ(memo.lines, (QStringList{QStringLiteral("TX: 02 00 4E 01 9D 03 F1 0D "),
                                       QStringLiteral("TX: ")}));
    EXPECT_EQ(device->writes.size(), 4u);
}

TEST_F(Transport, SendBytesOnAClosedPortSendsAndLogsNothing) {
    cont->fDispDebugInfo = true;
    const Bytes frame{0x01};
    EXPECT_EQ(cont->SendBytes(frame.data(), 1, true), 0);
    EXPECT_TRUE(device->writes.empty());
    EXPECT_TRUE(memo.lines.isEmpty());
}

TEST_F(Transport, ReceivedBytesAreDumpedOneLinePerEvent) {
    cont->fDispDebugInfo = true;
    ASSERT_TRUE(cont->OpenPort(1));
    // A delay of 0 makes the bytes due at once, but they arrive only when processMessages runs.
    // Two such rounds give two events and so two RX lines, while the ring adds them up to 4.
    device->injectLater({0x02, 0x00, 0x30}, 0);
    device->processMessages();
    device->injectLater({0x0D}, 0);
    device->processMessages();
    EXPECT_EQ(cont->RxCount(), 4);
    EXPECT_EQ(memo.lines,
              (QStringList{QStringLiteral("RX: 02 00 30 "), QStringLiteral("RX: 0D ")}));
    cont->CommX1RxChar(0);
    EXPECT_EQ(memo.lineCount(), 2);
}

TEST_F(Transport, OverflowIsLoggedOnceAndKeepsTheOldestBytes) {
    // Debug display is off as well, so the overflow line does not depend on either switch.
    cont->fDispRecInfo = false;
    ASSERT_TRUE(cont->OpenPort(1));
    device->injectLater(Bytes(16000, 0x11), 0);
    device->processMessages();
    device->injectLater(Bytes(1000, 0x22), 0);
    device->processMessages();
    // The ring is already full: 383 of the 1000 bytes went in and 617 were lost. These ten are
    // lost too, yet add no second line, so the number logged is that of the first overflow alone.
    device->injectLater(Bytes(10, 0x33), 0);
    device->processMessages();
    EXPECT_EQ(cont->RxCount(), 16383);
    ASSERT_EQ(memo.lineCount(), 1);
    EXPECT_TRUE(memo.lines[0].startsWith(QStringLiteral("<RxOver: 617 bytes dropped")));
    EXPECT_EQ(cont->RxByte(), 0x11);
}

TEST_F(Transport, OpenPortReopensAndRaisesRtsAndDtr) {
    ASSERT_TRUE(cont->OpenPort(3));
    EXPECT_EQ(device->portName(), QStringLiteral("COM3"));
    EXPECT_TRUE(device->rts);
    EXPECT_TRUE(device->dtr);
    device->injectLater({1, 2, 3}, 0);
    device->processMessages();
    EXPECT_EQ(cont->RxCount(), 3);
    // Lowered by hand so that the last check can succeed only if the second OpenPort raises both
    // again.
    device->rts = device->dtr = false;
    ASSERT_TRUE(cont->OpenPort(3));
    EXPECT_EQ(device->closes, 1);
    EXPECT_EQ(device->opens, 2);
    EXPECT_EQ(cont->RxCount(), 0);
    EXPECT_EQ(cont->ReceiveBuffer().writePosition(), 0);
    EXPECT_TRUE(device->rts && device->dtr);
}

TEST_F(Transport, OpenFailureShowsTheDesignedMessage) {
    device->failOpen = true;
    EXPECT_FALSE(cont->OpenPort(5));
    ASSERT_EQ(box.messages.size(), 1);
    EXPECT_TRUE(box.messages[0].startsWith(QStringLiteral(
        "COM5がオープン出来ません!!\n\n  ポートを及びパラメータ設定を再確認してください。")));
    EXPECT_TRUE(box.messages[0].contains(QStringLiteral("scripted open failure")));
    EXPECT_FALSE(device->isOpen());
}

TEST_F(Transport, LineErrorTextsOnlyWithDebugDisplay) {
    device->raiseLineError(nv7::LineErrorFrame);
    EXPECT_TRUE(memo.lines.isEmpty());
    cont->fDispDebugInfo = true;
    // The names come out in a fixed order, so Frame precedes Overrun. No bits at all reads as Ok,
    // and 0xFF lists eight names.
    device->raiseLineError(nv7::LineErrorFrame | nv7::LineErrorOverrun);
    device->raiseLineError(0);
    device->raiseLineError(0xFF);
    EXPECT_EQ(memo.lines,
              (QStringList{
                  QStringLiteral("<ComError:Frame,Overrun>"), QStringLiteral("<Ok>"),
                  QStringLiteral("<ComError:Frame,Parity,Overrun,Break,IO,Mode,RxOver,TxFull>")}));
}

// A device that has gone keeps its descriptor ready, so the port reports its
// error at every turn of the event loop: a pause that ran the loop would
// spin for its whole length. The pump here raises the error at each turn
// and counts the pauses handed to it.
class PulledLinePump final : public nv7::MessagePump {
  public:
    PulledLinePump(nv7::SimulatedClock& clock, nv7test::ScriptedPort& port)
        : clock_(clock), port_(port) {}
    void processMessages() override { port_.raiseLineError(nv7::LineErrorIO); }
    void waitForMessages(std::uint32_t ms) override {
        ++loopPauses;
        for (std::uint32_t i = 0; i < ms; ++i, clock_.advance(1))
            port_.raiseLineError(nv7::LineErrorIO);
    }
    // Makes this pump count as one with an event loop, so that loopPauses staying at 0 is the
    // container's doing and not the result of a plain pause.
    bool pauseEndsOnBytes() const override { return true; }
    int loopPauses = 0;

  private:
    nv7::SimulatedClock& clock_;
    nv7test::ScriptedPort& port_;
};

TEST(PulledLine, AReplyWaitSleepsItsPassesInsteadOfRunningTheEventLoop) {
    nv7::SimulatedClock clock{1000};
    nv7::ScopedProcessClock scoped{clock};
    auto port = std::make_unique<nv7test::ScriptedPort>(clock);
    nv7test::ScriptedPort& device = *port;
    PulledLinePump pump(clock, device);
    nv7test::RecordingMemo memo;
    nv7test::RecordingDisplay display;
    nv7::TFlashWrConfig settings;
    nv7::LinkServices services;
    services.port = std::move(port);
    services.pump = &pump;
    services.accessSettings = nv7test::demoAccessSettings;
    TFlashWrRXCont cont(&display, &memo, settings, std::move(services));
    ASSERT_TRUE(cont.OpenPort(1));
    const std::uint64_t start = clock.now();
    // No bytes ever arrive, so the wait has to fail. The upper bound below allows three passes
    // beyond the limit.
    EXPECT_FALSE(cont.WaitReply(1000, 4));
    // The limit still holds, in passes of 10 ms.
    EXPECT_GE(clock.now() - start, 1000u);
    EXPECT_LE(clock.now() - start, 1030u);
    EXPECT_EQ(pump.loopPauses, 0);
}

// A designed timing case: it counts the passes of 10 ms, so it runs on the
// plain pause of a pump without an event loop.
TEST_F(Transport, ReplyWaitAcceptsBytesThatArriveByTheLastPass) {
    device->plainPause = true;
    ASSERT_TRUE(cont->OpenPort(1));
    // Bytes pumped in at 990 ms are counted in the last pass; later ones are not.
    std::uint64_t start = clock.now();
    // The pass that starts at 990 ms still sees these bytes, and success is reported when that
    // pass is over, at 1000.
    device->injectLater({1, 2, 3, 4}, 990);
    EXPECT_TRUE(cont->WaitReply(1000, 4));
    EXPECT_EQ(clock.now() - start, 1000u);

    cont->RxClear();
    start = clock.now();
    // One millisecond past the start of the last pass is too late, although the limit itself has
    // not been reached.
    device->injectLater({1, 2, 3, 4}, 991);
    EXPECT_FALSE(cont->WaitReply(1000, 4));
    EXPECT_EQ(clock.now() - start, 1000u);

    cont->RxClear();
    start = clock.now();
    // Three of the four bytes are not enough: the wait accepts no short reply and runs its full
    // 300 ms.
    device->injectLater({1, 2, 3}, 5);
    EXPECT_FALSE(cont->WaitReply(300, 4));
    EXPECT_EQ(clock.now() - start, 300u);
}

// An event run by the pump that starts a wait of its own restarts the
// process's one timer; the wait that pumped must still end at its limit.
// The pump gives up restarting after many passes, so that a wait without
// its own bound shows as far too long instead of hanging the suite.
class RestartingPump : public nv7::MessagePump {
  public:
    explicit RestartingPump(nv7test::ScriptedPort& inner) : inner_(inner) {}
    void processMessages() override {
        // The restart comes after the real pumping, so the waiting code finds a fresh timer when
        // it gets control back. A wait that trusted the timer alone would measure only the time
        // since its last pass, roughly 10 ms, and not reach 300.
        inner_.processMessages();
        if (++passes_ < 100'000)
            nv7::TickTimeout(0, 0);
    }
    void waitForMessages(std::uint32_t ms) override { inner_.waitForMessages(ms); }
    void wake() override { inner_.wake(); }
    bool pauseEndsOnBytes() const override { return inner_.pauseEndsOnBytes(); }

  private:
    nv7test::ScriptedPort& inner_;
    int passes_ = 0;
};

struct RestartedWaitCase {
    const char* name;
    bool plainPause;
    std::function<bool(TFlashWrRXCont&)> wait;  // each with a 300 ms limit
};

// googletest finds this overload by argument-dependent lookup and prints the name instead of a
// dump of the struct's bytes.
void PrintTo(const RestartedWaitCase& c, std::ostream* os) {
    *os << c.name;
}

class RestartedTimer : public ::testing::TestWithParam<RestartedWaitCase> {};

TEST_P(RestartedTimer, AWaitEndsAtItsOwnLimit) {
    nv7::SimulatedClock clock{1000};
    nv7::ScopedProcessClock scopedClock{clock};
    auto port = std::make_unique<nv7test::ScriptedPort>(clock);
    nv7test::ScriptedPort* device = port.get();
    device->plainPause = GetParam().plainPause;
    RestartingPump pump(*device);
    nv7::LinkServices services;
    services.port = std::move(port);
    services.pump = &pump;
    nv7test::RecordingMemo memo;
    nv7test::RecordingDisplay display;
    TFlashWrRXCont cont(&display, &memo, nv7::TFlashWrConfig{}, std::move(services));
    ASSERT_TRUE(cont.OpenPort(1));

    const std::uint64_t start = clock.now();
    // Nothing is injected, so the wait can end only at its limit. The upper bound leaves room for
    // three passes of 10 ms.
    EXPECT_FALSE(GetParam().wait(cont));
    EXPECT_GE(clock.now() - start, 300u);
    EXPECT_LE(clock.now() - start, 330u);
}

// The trailing lambda turns the name field into the test's suffix, so names have to be unique and
// free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Waits, RestartedTimer,
    ::testing::Values(RestartedWaitCase{"ReplyPlainPause", true,
                                        [](TFlashWrRXCont& c) { return c.WaitReply(300, 4); }},
                      RestartedWaitCase{"ReplyWakingPump", false,
                                        [](TFlashWrRXCont& c) { return c.WaitReply(300, 4); }},
                      RestartedWaitCase{"Ack", false,
                                        [](TFlashWrRXCont& c) { return c.WaitAck(0x06, 300); }},
                      RestartedWaitCase{"BootCount", true,
                                        [](TFlashWrRXCont& c) { return c.WaitRxCount(300, 2); }}),
    [](const ::testing::TestParamInfo<RestartedWaitCase>& info) { return info.param.name; });

TEST_F(Transport, SettingCpuAndRomSizeUpdatesTheRecordButNotTheImageSize) {
    cont->SetCpuRomSize(6, 14);
    EXPECT_EQ(cont->FlashWrConfig.fCPUType, 6);
    EXPECT_EQ(cont->FlashWrConfig.fROMSize, 14);
    // From 0xFFF80000 to the end of the 32-bit range is 0x80000, or 524288 bytes, twice the
    // image's 262144. The image keeps its size all the same, so code that uses both must not
    // assume that they match.
    EXPECT_EQ(cont->RomStart, 0xFFF80000u);
    EXPECT_EQ(std::string(cont->DeviceCode.begin(), cont->DeviceCode.end()), "7505");
    EXPECT_EQ(cont->RomImage.size(), 262144u);
}

}  // namespace
