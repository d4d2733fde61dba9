// The program-mode code and the ID codes never reach what the tool or the
// simulator writes, with every log and display of bytes turned on and the
// link captured.
#include <gtest/gtest.h>

#include "support/UpdateFixture.h"

namespace {

using nv7sim::Cpu;
using nv7test::RwSetup;
using nv7test::SimulatedRw;

// A code as text and as the byte dumps a log would make of it: upper and
// lower case hexadecimal, with blanks between the bytes and without.
QStringList forms(const QByteArray& code) {
    const QString spaced = QString::fromLatin1(code.toHex(' '));
    const QString packed = QString::fromLatin1(code.toHex());
    return {QString::fromLatin1(code), spaced.toUpper(), spaced, packed.toUpper(), packed};
}

QStringList secretForms() {
    const nv7::AccessSettings access = nv7test::demoAccessSettings();
    QStringList all;
    for (const auto* code : {&access.ProgramModeCode, &access.IdCode1, &access.IdCode2})
        all << forms((*code)->bytes());
    return all;
}

struct SecretCase {
    const char* name;
    Cpu cpu;
    bool interfaceBoard;
    bool rewrite;  // a failed write first, then the re-write run
};

void PrintTo(const SecretCase& c, std::ostream* os) {
    *os << c.name;
}

// The simulated R/W and its clock go before the capture, which still writes
// its last lines as it closes: from then on they carry no time.
struct ForgetClockAtEnd {
    nv7::SimulatedClock*& clock;
    ~ForgetClockAtEnd() { clock = nullptr; }
};

class Secrets : public ::testing::TestWithParam<SecretCase> {};

TEST_P(Secrets, NeverReachTheLogTheTraceOrAMessage) {
    const SecretCase& c = GetParam();
    // Declared first: the port records its closing when the controller goes.
    QStringList captured;
    nv7::SimulatedClock* clock = nullptr;
    nv7::WireCapture capture([&clock] { return clock ? clock->now() * 1000 : 0; });
    capture.openSink([&captured](const QByteArray& line) { captured << QString::fromUtf8(line); },
                     QStringLiteral("secrets test"));
    RwSetup setup;
    setup.cpu = c.cpu;
    setup.interfaceBoard = c.interfaceBoard;
    setup.capture = &capture;
    SimulatedRw rw(setup);
    clock = &rw.clock;
    const ForgetClockAtEnd forgetClock{clock};
    QStringList written;
    rw.device->setTraceSink(
        [&written](const std::string& line) { written << QString::fromStdString(line); });
    rw.cont->fDispDebugInfo = rw.cont->fDispTxInfo = rw.cont->fDispRecInfo = true;

    ASSERT_TRUE(rw.SearchAndEvaluate()) << rw.memo.all().toStdString();
    if (c.rewrite) {
        // A refused first ID code, so that both codes go out; then a failed
        // write, which the re-write run finishes.
        for (const char* fault : {"error:boot-60:1:11", "error:boot-50:40:53"}) {
            rw.device->setFaults({*nv7sim::parseFaultSpec(fault, nullptr)});
            EXPECT_FALSE(rw.Sequence().RunUpdate()) << fault;
            rw.device->powerCycle(rw.clock.now());
            rw.device->setFaults({});
            if (rw.device->mode() == nv7sim::Mode::Firmware) {
                ASSERT_TRUE(rw.SearchAndEvaluate()) << rw.memo.all().toStdString();
            }
        }
        EXPECT_EQ(rw.memo.lines.filter(QStringLiteral("ID照合         : NG")).size(), 1);
        rw.PrepareRewrite();
        ASSERT_TRUE(rw.cont->LinkReady);
    }
    EXPECT_TRUE(rw.Sequence().RunUpdate()) << rw.memo.all().toStdString();
    EXPECT_TRUE(rw.FlashHoldsImage());

    // The capture holds every code frame, masked with its SUM.
    const QString capturedText = captured.join(QString());
    EXPECT_TRUE(capturedText.contains(
                    QStringLiteral(" TX 02 00 4E 0A 9B ** ** ** ** ** ** ** ** ** 03 ** 0D\n")) ||
                c.rewrite);
    EXPECT_TRUE(capturedText.contains(QStringLiteral(" TX 60 10") +
                                      QStringLiteral(" **").repeated(17) + QLatin1Char('\n')));
    EXPECT_TRUE(capturedText.contains(QStringLiteral(" LOG ST_PROG_MODE: \n")) || c.rewrite);
    written << captured;
    written << rw.memo.lines << rw.box.messages << rw.display.statusTexts << rw.display.titles
            << rw.display.addresses << rw.ui.statuses << rw.ui.notes;
    // The logs are on: the transmit log shows the frames that carry the codes.
    const QString all = written.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("H>D 02 00 4E 0A 9B")) || c.rewrite) << "no trace";
    EXPECT_GT(rw.memo.lines.size(), 100) << "the debug logs are off";
    for (const QString& secret : secretForms()) {
        for (const QString& line : written) {
            EXPECT_FALSE(line.contains(secret, Qt::CaseSensitive))
                << secret.toStdString() << " in: " << line.toStdString();
        }
    }
}

// A line that echoes the host hands every frame with a code back among the
// replies: with every log on and the link captured, an update over it shows
// the echoed frames with the same "**" as the sent ones, and no code.
TEST(SecretsOnAnEchoingLine, NeverReachTheLogTheCaptureOrAMessage) {
    QStringList captured;
    nv7::SimulatedClock* clock = nullptr;
    nv7::WireCapture capture([&clock] { return clock ? clock->now() * 1000 : 0; });
    capture.openSink([&captured](const QByteArray& line) { captured << QString::fromUtf8(line); },
                     QStringLiteral("secrets test"));
    RwSetup setup;
    setup.echo = true;
    setup.capture = &capture;
    SimulatedRw rw(setup);
    clock = &rw.clock;
    const ForgetClockAtEnd forgetClock{clock};
    rw.cont->fDispDebugInfo = rw.cont->fDispTxInfo = rw.cont->fDispRecInfo = true;
    rw.SearchAndEvaluate();
    rw.Sequence().RunUpdate();

    QString received;
    for (const QString& line : rw.memo.lines) {
        if (line.startsWith(QStringLiteral("RX: ")))
            received += line.mid(4);
    }
    EXPECT_TRUE(
        received.contains(QStringLiteral("02 00 4E 0A 9B ** ** ** ** ** ** ** ** ** 03 ** 0D ")))
        << rw.memo.all().toStdString();
    QStringList written = captured;
    written << rw.memo.lines << rw.box.messages << rw.display.statusTexts << rw.display.titles
            << rw.display.addresses << rw.ui.statuses << rw.ui.notes;
    for (const QString& secret : secretForms()) {
        for (const QString& line : written) {
            EXPECT_FALSE(line.contains(secret, Qt::CaseSensitive))
                << secret.toStdString() << " in: " << line.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, Secrets,
                         ::testing::Values(SecretCase{"NormalRx231", Cpu::RX231, false, false},
                                           SecretCase{"NormalRx63t", Cpu::RX63T, false, false},
                                           SecretCase{"RewriteRx231", Cpu::RX231, false, true},
                                           SecretCase{"RewriteBoard", Cpu::RX231, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
