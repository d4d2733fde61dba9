// The wire capture: its lines, the masking of access codes (sent, sent back
// and dumped in the log), its file and its reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>

#include "platform/LostOutput.h"
#include "platform/PortNames.h"
#include "platform/Signals.h"
#include "platform/WireCapture.h"
#include "support/FakeServices.h"

namespace {

using nv7::CaptureEvent;
using nv7::SecretBytes;
using nv7::WireCapture;
using Bytes = std::vector<std::uint8_t>;

// A capture into memory on a clock the test sets.
struct MemoryCapture {
    // Both lambdas capture this, so a copied or moved MemoryCapture would leave its capture
    // calling into the old object. micros and lines are declared ahead of capture, so they are
    // constructed before it and destroyed after it.
    MemoryCapture() : capture([this] { return micros; }) {
        capture.openSink([this](const QByteArray& line) { lines << QString::fromUtf8(line); },
                         QStringLiteral("test run"));
        // Opening a capture writes heading lines. They are dropped here so that a test sees just
        // the events it causes, and a test that needs a heading has to put it back itself.
        lines.clear();
    }
    QStringList events() const {
        QStringList trimmed;
        // Trimming takes off the padding before the time and the line end, but also any spaces at
        // the end of a log text. A test that cares about those has to look at lines instead.
        for (const QString& line : lines)
            trimmed << line.trimmed();
        return trimmed;
    }
    std::uint64_t micros = 0;
    QStringList lines;
    WireCapture capture;
};

// The program-mode frame as SetProgMode builds it: code from byte 5, SUM at -2.
const Bytes kProgModeFrame = {0x02, 0x00, 0x4E, 0x0A, 0x9B, 'N',  'V',  '7', 'P',
                              'R',  'O',  'G',  '0',  '1',  0x03, 0x00, 0x0D};
// Offset 5 and count 9 cover indexes 5 to 13, the letters NV7PROG01. Index 15 is the SUM, listed
// apart as derived, because the 03 at index 14 lies between them and stays readable. These numbers
// must follow kProgModeFrame if its layout changes.
SecretBytes progModeSecret() {
    SecretBytes secrets;
    secrets.codeOffset = 5;
    secrets.codeCount = 9;
    secrets.derived = {15};
    return secrets;
}
// Nine masks for the code, the 03 as sent, then one mask for the SUM. Each hidden byte keeps its
// place, so the length of the frame can still be read from the line.
const char kMaskedProgMode[] = "TX 02 00 4E 0A 9B ** ** ** ** ** ** ** ** ** 03 ** 0D";

TEST(WireCaptureLines, EachEventIsOneLineWithItsTime) {
    MemoryCapture m;
    // The clock counts microseconds and the line shows seconds with six decimals: 1'234'567
    // becomes 1.234567. The clock is moved once more below, and the later events must take the new
    // time.
    m.micros = 1'234'567;
    m.capture.portOpened(QStringLiteral("COM9"), 19200, nv7::Parity::None, nv7::FlowControl::None);
    m.capture.signalChanged("RTS", true);
    const Bytes query = {0x02, 0x00, 0x4F, 0x01, 0x93, 0x03, 0xE8, 0x0D};
    m.micros = 12'345'678;
    m.capture.sent(query.data(), query.size());
    // Just the first three of the eight bytes are passed, so the RX line must stop after 4F and
    // follow the given size.
    m.capture.received(query.data(), 3);
    // The line end inside the text is written as a backslash and an n. Written as it is, it would
    // split one event over two lines, and the second would have no time for the reader to parse.
    m.capture.logged(QStringLiteral("Module : K505\nsecond"));
    m.capture.speedChanged(115200);
    m.capture.lineChanged(nv7::Parity::Even, nv7::FlowControl::Hardware);
    // Flags combined in one call give one LINEERR line with the names joined by a comma. Since the
    // error comes once, closing the port adds no end line with a count.
    m.capture.lineError(nv7::LineErrorFrame | nv7::LineErrorOverrun);
    m.capture.portClosed();
    m.capture.portOpenFailed(QStringLiteral("COM3"), QStringLiteral("no device"));
    // This is the one check here of the raw line: three spaces of padding bring the time to eleven
    // characters, and the line ends in a line feed. The comparison below uses trimmed lines and
    // would miss both.
    EXPECT_EQ(m.lines.first(), QStringLiteral("   1.234567 OPEN COM9 19200 8N1 none\n"));
    EXPECT_EQ(m.events(), (QStringList{
                              "1.234567 OPEN COM9 19200 8N1 none",
                              "1.234567 RTS on",
                              "12.345678 TX 02 00 4F 01 93 03 E8 0D",
                              "12.345678 RX 02 00 4F",
                              "12.345678 LOG Module : K505\\nsecond",
                              "12.345678 SPEED 115200",
                              "12.345678 LINE 8E1 hardware",
                              "12.345678 LINEERR Frame,Overrun",
                              "12.345678 CLOSE",
                              "12.345678 OPENFAIL COM3 no device",
                          }));
}

// Every place an access code could show: the frame that carries it, a
// device that sends it back (whole or split over reads) and a log dump.
struct MaskCase {
    const char* name;
    // Each entry is passed in a received() call of its own, so the way a case is split decides how
    // much of a code the capture has seen when a read ends.
    std::vector<Bytes> reads;
    QStringList expected;  // the RX lines
};

// GoogleTest finds this function through the namespace of MaskCase and prints the name of a
// failing case instead of the raw bytes of the struct. It has to stay in the same namespace.
void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

class WireCaptureMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(WireCaptureMasks, CodesNeverShow) {
    const MaskCase& c = GetParam();
    MemoryCapture m;
    const SecretBytes secrets = progModeSecret();
    // This send comes first because it is how the capture learns the code. What is received or
    // logged afterwards is compared with it.
    m.capture.sent(kProgModeFrame.data(), kProgModeFrame.size(), &secrets);
    for (const Bytes& read : c.reads)
        m.capture.received(read.data(), read.size());
    // The log line holds the code in both forms a dump can take. As hex, nine pairs become nine
    // pairs of asterisks; as text, nine characters become nine single asterisks, so the length is
    // kept in each form.
    m.capture.logged(QStringLiteral("RX: 4E 56 37 50 52 4F 47 30 31 and NV7PROG01"));
    QStringList expected{kMaskedProgMode};
    expected << c.expected;
    expected << "0.000000 LOG RX: ** ** ** ** ** ** ** ** ** and *********";
    // The clock stays at zero and the cases list their RX lines without a time, so the time is
    // removed from both sides before they are compared.
    QStringList got = m.events();
    for (QString& line : got)
        line.remove(QStringLiteral("0.000000 "));
    expected.replaceInStrings(QStringLiteral("0.000000 "), QString());
    EXPECT_EQ(got, expected);
    // A check that does not depend on the expected lists: the first four bytes of the code must
    // not appear together in hex anywhere. BrokenOffStart passes it, since its 4E 56 and 37 58 are
    // not the code and stand on separate lines.
    EXPECT_FALSE(m.lines.join(QString()).contains(QStringLiteral("4E 56 37 50")));
}

// In the split cases the parts add up to the nine bytes of the code: 2 + 4 + 3 over three reads,
// and 4 + 5 in the echo of the frame. The first part can be masked just when the rest has come,
// yet each read still gives its own RX line with its own number of bytes.
INSTANTIATE_TEST_SUITE_P(
    Echoes, WireCaptureMasks,
    ::testing::Values(
        MaskCase{"NoEcho",
                 {{0x02, 0x00, 0x30, 0x01, 0x9B, 0x03, 0xCE, 0x0D}},
                 {"RX 02 00 30 01 9B 03 CE 0D"}},
        MaskCase{"WholeEcho",
                 {{0x9B, 'N', 'V', '7', 'P', 'R', 'O', 'G', '0', '1', 0x03}},
                 {"RX 9B ** ** ** ** ** ** ** ** ** 03"}},
        MaskCase{"EchoSplitOverThreeReads",
                 {{0x30, 'N', 'V'}, {'7', 'P', 'R', 'O'}, {'G', '0', '1', 0x0D}},
                 {"RX 30 ** **", "RX ** ** ** **", "RX ** ** ** 0D"}},
        // The whole frame sent back shows as it was sent, its SUM masked too.
        MaskCase{"WholeFrameEcho",
                 {{0x02, 0x00, 0x4E, 0x0A, 0x9B, 'N', 'V', '7', 'P'},
                  {'R', 'O', 'G', '0', '1', 0x03, kProgModeFrame[15], 0x0D}},
                 {"RX 02 00 4E 0A 9B ** ** ** **", "RX ** ** ** ** ** 03 ** 0D"}},
        // A start that is not completed stays as it came.
        MaskCase{"BrokenOffStart", {{0x30, 'N', 'V'}, {'7', 'X'}}, {"RX 30 4E 56", "RX 37 58"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the code and its sum are neighbours: two bytes of head, sixteen of code at indexes 2 to 17,
// and the sum at index 18. That gives 16 + 1 = 17 masks in a row after 60 10.
TEST(WireCaptureMasks, TheIdCodeFrameHidesItsDataAndSum) {
    MemoryCapture m;
    Bytes frame = {0x60, 0x10};
    for (char c : std::string("NV7-ID-CODE-0001"))
        frame.push_back(static_cast<std::uint8_t>(c));
    frame.push_back(0x5A);
    SecretBytes secrets;
    secrets.codeOffset = 2;
    secrets.codeCount = 16;
    secrets.derived = {18};
    m.capture.sent(frame.data(), frame.size(), &secrets);
    QString masks;
    for (int i = 0; i < 17; ++i)
        masks += QStringLiteral(" **");
    EXPECT_EQ(m.events(), QStringList{QStringLiteral("0.000000 TX 60 10") + masks});
}

// A reception that may be the start of a code waits for the next event, but
// comes out in its place and with its own time.
TEST(WireCaptureMasks, AHeldReceptionKeepsItsPlaceAndTime) {
    MemoryCapture m;
    const SecretBytes secrets = progModeSecret();
    m.capture.sent(kProgModeFrame.data(), kProgModeFrame.size(), &secrets);
    m.micros = 5'000;
    // The last byte, N, is the first letter of the code, so the end of this read could be the
    // start of an echo. The 0D before it is no part of the code but waits with it, as a read is
    // written as one line.
    const Bytes tail = {0x0D, 'N'};
    m.capture.received(tail.data(), tail.size());
    EXPECT_EQ(m.lines.size(), 1) << "written before it is known whether a code follows";
    m.micros = 9'000;
    // A log line settles the wait. The held read is written first, with the 5'000 microseconds at
    // which it came, and then the log line with 9'000, so the times in the capture do not run
    // backwards.
    m.capture.logged(QStringLiteral("next"));
    EXPECT_EQ(m.events().mid(1), (QStringList{"0.005000 RX 0D 4E", "0.009000 LOG next"}));
}

// ---- the recording port ---------------------------------------------------------

TEST(CapturePort, RecordsWhatCrossesThePortAndPassesItOn) {
    nv7::SimulatedClock clock(0);
    auto scripted = std::make_unique<nv7test::ScriptedPort>(clock);
    // The port takes ownership of the scripted port below, so this plain pointer is kept to script
    // and inspect it. It is valid for as long as port lives.
    nv7test::ScriptedPort* inner = scripted.get();
    MemoryCapture m;
    nv7::CapturePort port(std::move(scripted), m.capture);
    std::size_t announced = 0;
    // The handler is set on the outer port while the bytes arrive at the inner one, so the count
    // of 3 checked below shows that the notice is passed through.
    port.setBytesReceivedHandler([&](std::size_t count) { announced += count; });
    port.setPortName(QStringLiteral("COM4"));
    port.setBaudRate(38400);
    port.setBaudRate(38400);  // no change, no line
    ASSERT_TRUE(port.open(nullptr));
    inner->replyNext({0x02, 0x00, 0x30});
    const Bytes request = {0x02, 0x00, 0x4F, 0x01, 0x93, 0x03, 0xE8, 0x0D};
    EXPECT_EQ(port.write(request.data(), request.size()), 8);
    const SecretBytes secrets = progModeSecret();
    // The second write is to bring no answer, so that the three bytes of the first reply are all
    // there is to announce and to read.
    inner->silenceNext();
    port.writeSecret(kProgModeFrame.data(), kProgModeFrame.size(), secrets);
    clock.advance(50);
    inner->processMessages();
    std::uint8_t got[8] = {};
    // The buffer has room for eight bytes, but the port returns the number it has, and the RX line
    // must show those three and no unused part of the buffer.
    EXPECT_EQ(port.read(got, sizeof got), 3u);
    port.close();
    // The port is closed before it is made to fail, so the second open is a fresh attempt. It must
    // return false to the caller and leave an OPENFAIL line with the port name and the reason.
    inner->failOpen = true;
    EXPECT_FALSE(port.open(nullptr));

    EXPECT_EQ(announced, 3u);
    ASSERT_EQ(inner->writes.size(), 2u);
    EXPECT_EQ(inner->writes[1], kProgModeFrame) << "the device gets the code";
    EXPECT_EQ(inner->baudRate(), 38400);
    // The speed line comes before OPEN because the speed was set on the closed port. The RX line
    // follows both TX lines, although the first write scripted the reply: a reception is recorded
    // when it arrives.
    EXPECT_EQ(m.events(),
              (QStringList{"0.000000 SPEED 38400", "0.000000 OPEN COM4 38400 8N1 none",
                           "0.000000 TX 02 00 4F 01 93 03 E8 0D",
                           QStringLiteral("0.000000 ") + kMaskedProgMode, "0.000000 RX 02 00 30",
                           "0.000000 CLOSE", "0.000000 OPENFAIL COM4 scripted open failure"}));
}

// ---- the file -----------------------------------------------------------------------

TEST(WireCaptureFile, EachLineIsInTheFileAsSoonAsItHappens) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.capture"));
    WireCapture capture([] { return std::uint64_t{0}; });
    QString error;
    ASSERT_TRUE(capture.openFile(path, QStringLiteral("nv7update-cli update"), &error))
        << error.toStdString();
    const Bytes bytes = {0x00};
    capture.sent(bytes.data(), bytes.size());
    // The file is read through a second handle while the capture is still open. Lines kept in a
    // buffer until the capture is closed would be missing here, as they would be after a crash.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The heading is two comment lines: the format with its version, then the description given to
    // openFile. The first event follows directly.
    EXPECT_EQ(file.readAll(), QByteArray("# nv7 wire capture 1\n# nv7update-cli update\n"
                                         "   0.000000 TX 00\n"));
}

TEST(WireCaptureFile, ADirectoryIsRefused) {
    QTemporaryDir dir;
    WireCapture capture;
    QString error;
    // The open must fail with a message of its own, and the check after it makes sure that the
    // directory was not replaced by a file.
    EXPECT_FALSE(capture.openFile(dir.path(), QString(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("is a directory"))) << error.toStdString();
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

// A capture into a pipe that nobody reads would hold the tool at its start;
// it is refused at once, and the pipe stays a pipe.
TEST(WireCaptureFile, AFifoWithoutAReaderIsRefusedWithoutWaiting) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.fifo"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("mkfifo"), {path}), 0);
    WireCapture capture;
    QString error;
    // An ordinary open of a FIFO for writing blocks until some process opens it for reading. No
    // process does so here, so an open that waits would hang the test instead of failing it.
    EXPECT_FALSE(capture.openFile(path, QString(), &error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_FALSE(QFileInfo(path).isFile());
}

// ---- a line error that repeats ---------------------------------------------------------

// A pulled cable makes the port report its error thousands of times a
// second: a run is written when it starts and, with its count, when it ends.
struct ErrorRunCase {
    const char* name;
    // The calls are made on a fresh capture. They include the event that ends the run, because the
    // end line with its count is written just when such an event comes.
    std::function<void(WireCapture&)> events;
    QStringList expected;
};

class WireCaptureErrorRuns : public ::testing::TestWithParam<ErrorRunCase> {};

TEST_P(WireCaptureErrorRuns, ARunIsWrittenAtItsStartAndItsEnd) {
    MemoryCapture m;
    GetParam().events(m.capture);
    QStringList events;
    // Everything up to the first space is the time, which these cases do not list. The rest of the
    // line is compared whole, with the count.
    for (const QString& line : m.events())
        events << line.mid(line.indexOf(' ') + 1);
    EXPECT_EQ(events, GetParam().expected);
}

const Bytes kOneByte = {0x06};

// Together the cases fix what ends a run: bytes received, a different error, a close or a failed
// open. A write or a log line does not, so in the second case the three errors around TX and LOG
// still count as one run of 3. The end line comes before the event that ended the run, and a run
// of one has no end line.
INSTANTIATE_TEST_SUITE_P(
    Runs, WireCaptureErrorRuns,
    ::testing::Values(ErrorRunCase{"EndedByBytesReceived",
                                   [](WireCapture& c) {
                                       for (int i = 0; i < 5000; ++i)
                                           c.lineError(nv7::LineErrorIO);
                                       c.received(kOneByte.data(), kOneByte.size());
                                       c.portClosed();
                                   },
                                   {"LINEERR IO", "LINEERR IO end 5000", "RX 06", "CLOSE"}},
                      ErrorRunCase{
                          "WritesAndLogLinesGoOnInsideTheRun",
                          [](WireCapture& c) {
                              c.lineError(nv7::LineErrorIO);
                              c.sent(kOneByte.data(), kOneByte.size());
                              c.lineError(nv7::LineErrorIO);
                              c.logged(QStringLiteral("retry"));
                              c.lineError(nv7::LineErrorIO);
                              c.portClosed();
                          },
                          {"LINEERR IO", "TX 06", "LOG retry", "LINEERR IO end 3", "CLOSE"}},
                      ErrorRunCase{"ASingleErrorHasNoEnd",
                                   [](WireCapture& c) {
                                       // The received byte ends the first run after one error, so
                                       // the same error afterwards gets a new LINEERR line instead
                                       // of being counted as a second one.
                                       c.lineError(nv7::LineErrorFrame);
                                       c.received(kOneByte.data(), kOneByte.size());
                                       c.lineError(nv7::LineErrorFrame);
                                       c.portClosed();
                                   },
                                   {"LINEERR Frame", "RX 06", "LINEERR Frame", "CLOSE"}},
                      ErrorRunCase{"AnotherErrorStartsAnotherRun",
                                   [](WireCapture& c) {
                                       c.lineError(nv7::LineErrorFrame);
                                       c.lineError(nv7::LineErrorFrame);
                                       c.lineError(nv7::LineErrorIO);
                                       c.lineError(nv7::LineErrorIO);
                                       c.portOpenFailed(QStringLiteral("COM9"),
                                                        QStringLiteral("gone"));
                                   },
                                   {"LINEERR Frame", "LINEERR Frame end 2", "LINEERR IO",
                                    "LINEERR IO end 2", "OPENFAIL COM9 gone"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- an output that fails or falls behind -------------------------------------------------

// Counts the notes that reach the log; forgets earlier reports.
struct LostOutputNotes {
    // The reports are kept for the whole process, so an earlier test could already have used up
    // the single note. Resetting first makes the counts below independent of the order in which
    // tests run.
    LostOutputNotes() {
        nv7::LostOutput::Reset();
        nv7::LostOutput::SetLogNote([this](const QString& text) { notes << text; });
    }
    // The callback holds a pointer to this object and must be removed before it is gone. The tests
    // declare this object before their capture, so the capture is destroyed while the callback can
    // still be called.
    ~LostOutputNotes() {
        nv7::LostOutput::SetLogNote({});
        nv7::LostOutput::Reset();
    }
    QStringList notes;
};

TEST(WireCaptureOutput, AFileThatRefusesEveryWriteEndsTheCaptureToldOnce) {
    LostOutputNotes told;
    WireCapture capture;
    QString error;
    // Every write to /dev/full fails as on a full disk.
    ASSERT_TRUE(capture.openFile(QStringLiteral("/dev/full"), QStringLiteral("test"), &error))
        << error.toStdString();
    // The open succeeds although nothing can be written, so the failure has to show on the capture
    // itself. The many lines check that a stopped capture takes further calls quietly and adds no
    // second note.
    for (int i = 0; i < 100; ++i)
        capture.logged(QStringLiteral("line"));
    EXPECT_TRUE(capture.stopped());
    EXPECT_TRUE(nv7::LostOutput::Any());
    ASSERT_EQ(told.notes.size(), 1);
    EXPECT_TRUE(told.notes[0].contains(QStringLiteral("/dev/full"))) << told.notes[0].toStdString();
}

// A full small filesystem: the file size limit gives a partial write, then
// EFBIG. The capture keeps what fitted and ends; the writer lives on.
TEST(WireCaptureOutput, AFullDiskKeepsWhatFittedAndEndsTheCapture) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.capture"));
    constexpr rlim_t kRoom = 8192;
    // The size limit and the ignored signal apply to a whole process, so they are set in a child
    // and leave the test program itself unchanged.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ ends a process that writes past its limit. Ignored, it lets the write
        // fail with EFBIG, which the capture can handle. It is set before the limit so that no
        // write can meet the limit without it.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit room{kRoom, kRoom};
        ::setrlimit(RLIMIT_FSIZE, &room);
        WireCapture capture;
        QString error;
        // The child leaves through _exit in each case, so it does not run the exit handlers or
        // flush the buffers it inherited from the test program. Status 2 means the open failed, 1
        // that the capture never stopped, 0 that it did.
        if (!capture.openFile(path, QStringLiteral("test"), &error))
            ::_exit(2);
        // Each line takes 54 bytes: 11 for the time, a space, "LOG ", 37 of text and the line end.
        // After the 28 bytes of heading about 151 of them fit into 8192, so a thousand are far
        // more than enough.
        for (int i = 0; i < 1000 && !capture.stopped(); ++i)
            capture.logged(QStringLiteral("a line of the log that fills the disk"));
        ::_exit(capture.stopped() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const qint64 size = QFileInfo(path).size();
    // More than zero bytes means that what fitted was not thrown away when the capture ended. The
    // upper bound shows that the limit really applied in the child.
    EXPECT_GT(size, 0);
    EXPECT_LE(size, static_cast<qint64>(kRoom));
}

// A FIFO whose reader is still there but reads nothing: the writer never
// waits; the capture falls behind, and past its bound it ends.
TEST(WireCaptureOutput, AReaderThatStopsReadingNeverHoldsTheWriterUp) {
    LostOutputNotes told;
    // When the reader is closed below, a write to the pipe would raise SIGPIPE, which by default
    // ends the whole test program.
    nv7::IgnoreBrokenPipe();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Opened for reading without blocking, a FIFO opens at once even with no writer. It has to
    // come before openFile, which refuses a FIFO that has no reader.
    int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ::fcntl(reader, F_SETPIPE_SZ, 4096);
    WireCapture capture;
    QString error;
    ASSERT_TRUE(capture.openFile(path, QStringLiteral("test"), &error)) << error.toStdString();
    const QString line(100, QLatin1Char('x'));
    // The writer runs on its own thread so that a blocked write shows as a timeout instead of
    // hanging the test. The async policy matters: a deferred task would not start during wait_for.
    auto writes = std::async(std::launch::async, [&] {
        // With 100 characters of text per line, this many lines hold about twice the backlog
        // limit, and the time before each text adds to that. The loop stops early once the capture
        // has ended.
        for (int i = 0; i < 2 * WireCapture::kBacklogLimit / line.size() && !capture.stopped(); ++i)
            capture.logged(line);
    });
    const bool returned = writes.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // A writer that waits is set free by the reader leaving.
    ::close(reader);
    // The thread must be finished before the capture and the notes are looked at, since it uses
    // both.
    writes.wait();
    EXPECT_TRUE(returned) << "a write waited for the reader";
    EXPECT_TRUE(capture.stopped());
    ASSERT_EQ(told.notes.size(), 1);
}

// The reader goes away (its program ended): the capture ends, the process
// does not.
TEST(WireCaptureOutput, AReaderThatGoesAwayEndsTheCaptureNotTheProcess) {
    LostOutputNotes told;
    nv7::IgnoreBrokenPipe();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    WireCapture capture;
    QString error;
    ASSERT_TRUE(capture.openFile(path, QStringLiteral("test"), &error)) << error.toStdString();
    // The heading fits into the pipe, so the capture is still running although nothing has been
    // read. It is the reader leaving that ends it, not the opening.
    EXPECT_FALSE(capture.stopped());
    ::close(reader);
    // With the reader gone this write fails with EPIPE, and since the signal is ignored the
    // process carries on. One failed line is enough to end the capture.
    capture.logged(QStringLiteral("after the reader left"));
    EXPECT_TRUE(capture.stopped());
    EXPECT_EQ(told.notes.size(), 1);
}

// A station left idle for days: the capture ends at its size with a note.
TEST(WireCaptureOutput, ACaptureEndsAtItsSizeLimitWithANote) {
    LostOutputNotes told;
    MemoryCapture m;
    m.capture.setSizeLimit(200);
    // Each line is 36 bytes long, so at most five of them, 180 bytes, fit under 200, and a hundred
    // go well past it. Failed opens are written one by one, unlike repeated line errors, so each
    // adds to the size.
    for (int i = 0; i < 100; ++i)
        m.capture.portOpenFailed(QStringLiteral("COM9"), QStringLiteral("no device"));
    EXPECT_TRUE(m.capture.stopped());
    ASSERT_FALSE(m.lines.isEmpty());
    EXPECT_EQ(m.lines.last(),
              QStringLiteral("# the capture ends here: it reached its limit of 200 bytes\n"));
    // The closing note is left out of the sum: it may go beyond the limit, while the events before
    // it may not.
    qint64 size = 0;
    for (const QString& line : m.lines.mid(0, m.lines.size() - 1))
        size += line.toUtf8().size();
    EXPECT_LE(size, 200);
    EXPECT_EQ(told.notes.size(), 1);
}

// The window chooses its port after the capture has begun: a capture file
// that is the device of the port being opened ends there, told once, and
// nothing more of it reaches that line. Another port leaves it running.
TEST(CapturePort, ACaptureOnThePortsOwnDeviceEndsBeforeThePortOpens) {
    LostOutputNotes told;
    QTemporaryDir dir;
    // The "device" of COM7 is the capture file itself, reached through a link
    // as a udev alias would reach a tty.
    const QString device = dir.filePath(QStringLiteral("line.capture"));
    const QString alias = dir.filePath(QStringLiteral("rw-alias"));
    // The temporary QFile creates an empty file and closes it at the end of the statement. The
    // link and the capture below need a file that exists.
    QFile(device).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(device, alias));
    const QByteArray savedPorts = qgetenv("NV7UPDATE_PORTS");
    qputenv("NV7UPDATE_PORTS",
            QFile::encodeName(QStringLiteral("COM7=") + alias + QStringLiteral(";COM8=") +
                              dir.filePath(QStringLiteral("other"))));
    // The registry is shared by the whole process, so it is reset after the variable has changed,
    // and again once the old value is back, to keep these ports out of later tests.
    nv7::PortRegistry::instance().resetForTest({});
    QFile(dir.filePath(QStringLiteral("other"))).open(QIODevice::WriteOnly);

    nv7::SimulatedClock clock(0);
    WireCapture capture([] { return std::uint64_t{0}; });
    QString error;
    ASSERT_TRUE(capture.openFile(device, QStringLiteral("test"), &error)) << error.toStdString();
    nv7::CapturePort port(std::make_unique<nv7test::ScriptedPort>(clock), capture);
    port.setPortName(QStringLiteral("COM8"));
    port.setBaudRate(19200);
    ASSERT_TRUE(port.open(nullptr));
    // COM8 is opened and closed first to show that the comparison is about the device. Opening
    // another port must leave the capture running and recorded as usual.
    port.close();
    EXPECT_FALSE(capture.stopped()) << "another port's device is no concern";
    // The path of COM7 is the link, while the capture was opened under the name of the file.
    // Comparing the two paths as text would miss that they are the same file.
    port.setPortName(QStringLiteral("COM7"));
    EXPECT_TRUE(port.open(nullptr)) << "the port itself still opens";
    const Bytes request = {0x02, 0x00, 0x4F};
    // This write and the log line after it come when the capture has ended. If either were
    // recorded, it would show up in the file compared below.
    port.write(request.data(), request.size());
    capture.logged(QStringLiteral("after the open"));

    // The environment is put back before the ASSERT checks that follow, because a failed ASSERT
    // leaves the function at once.
    qputenv("NV7UPDATE_PORTS", savedPorts);
    nv7::PortRegistry::instance().resetForTest({});
    EXPECT_TRUE(capture.stopped());
    ASSERT_EQ(told.notes.size(), 1);
    EXPECT_TRUE(told.notes[0].contains(QStringLiteral("COM7"))) << told.notes[0].toStdString();
    QFile file(device);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file ends with the CLOSE of COM8. There is no OPEN for COM7 and no closing remark
    // either, since writing one would send it to the device; the note about it goes to the log
    // instead.
    EXPECT_EQ(file.readAll().toStdString(), std::string("# nv7 wire capture 1\n# test\n"
                                                        "   0.000000 SPEED 19200\n"
                                                        "   0.000000 OPEN COM8 19200 8N1 none\n"
                                                        "   0.000000 CLOSE\n"));
}

// ---- the reader -------------------------------------------------------------------------

TEST(ParseCapture, ReadsBackWhatTheWriterWrote) {
    MemoryCapture m;
    m.capture.portOpened(QStringLiteral("COM9"), 19200, nv7::Parity::None, nv7::FlowControl::None);
    m.micros = 2'000'001;
    const SecretBytes secrets = progModeSecret();
    m.capture.sent(kProgModeFrame.data(), kProgModeFrame.size(), &secrets);
    m.capture.speedChanged(115200);
    const Bytes ack = {0x06};
    m.capture.received(ack.data(), ack.size());
    // The text is a, one backslash and b. The writer also uses a backslash to keep a line end on
    // one line, so a backslash in the text itself has to survive the way out and back.
    m.capture.logged(QStringLiteral("a\\b"));
    QString error;
    const auto events = nv7::parseCapture(
        QByteArray("# nv7 wire capture 1\n\n") + m.lines.join(QString()).toUtf8(), &error);
    ASSERT_TRUE(events) << error.toStdString();
    ASSERT_EQ(events->size(), 5u);
    const auto& e = *events;
    EXPECT_EQ(e[0].kind, CaptureEvent::Kind::Open);
    EXPECT_EQ(e[0].baudRate, 19200);
    EXPECT_EQ(e[0].lineNumber, 3);
    EXPECT_EQ(e[1].kind, CaptureEvent::Kind::Tx);
    EXPECT_EQ(e[1].micros, 2'000'001u);
    // A masked byte still takes up an entry, so bytes and masked share the indexes of the frame as
    // sent: 5 begins the code, 14 is the readable 03 and 15 is the SUM.
    ASSERT_EQ(e[1].bytes.size(), kProgModeFrame.size());
    EXPECT_EQ(e[1].bytes[4], 0x9B);
    EXPECT_TRUE(e[1].masked[5]);
    EXPECT_FALSE(e[1].masked[14]);
    EXPECT_TRUE(e[1].masked[15]);
    EXPECT_EQ(e[2].kind, CaptureEvent::Kind::Speed);
    EXPECT_EQ(e[2].baudRate, 115200);
    EXPECT_EQ(e[3].kind, CaptureEvent::Kind::Rx);
    EXPECT_EQ(e[3].bytes, ack);
    EXPECT_EQ(e[4].kind, CaptureEvent::Kind::Log);
    EXPECT_EQ(e[4].text, QStringLiteral("a\\b"));
}

TEST(ParseCapture, NamesTheLineThatIsMalformed) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"   0.5 TX 00", "line 2: the time is not seconds with six decimals"},
        {"   0.000000 TX 0G", "line 2: malformed bytes or speed"},
        {"   0.000000 TX 100", "line 2: malformed bytes or speed"},
        {"   0.000000 SPEED fast", "line 2: malformed bytes or speed"},
        {"   0.000000 BREAK", "line 2: unknown event"},
        {"   0.000000", "line 2: no event after the time"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QByteArray text =
            QByteArray("# nv7 wire capture 1\n") + c.line + "\n   1.000000 TX 55";
        QString error;
        EXPECT_FALSE(nv7::parseCapture(text, &error)) << c.line;
        EXPECT_EQ(error, QLatin1String(c.error)) << c.line;

        QFile file(dir.filePath(QStringLiteral("bad.capture")));
        // The cases share one file name, so the file is cut to nothing first; otherwise the end of
        // a longer text could remain from the case before.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        file.write(text);
        file.seek(0);
        int taken = 0;
        // The message of the first reader is cleared, so the check below cannot pass on text left
        // over from it.
        error.clear();
        EXPECT_FALSE(nv7::readCapture(
            file, [&taken](const CaptureEvent&) { ++taken; }, &error));
        EXPECT_EQ(error, QLatin1String(c.error)) << c.line;
        EXPECT_EQ(taken, 0) << "nothing after the malformed line";
    }
}

// A file is read a line at a time into the same events as the text whole:
// line numbers counted over comments and empty lines, CR LF line ends, a last
// line without its line end.
TEST(ParseCapture, AFileReadALineAtATimeGivesTheSameEvents) {
    const QByteArray text =
        "# nv7 wire capture 1\r\n# nv7update-cli find\r\n\r\n"
        "   0.000100 OPEN COM9 19200 8N1 none\r\n"
        "   0.100000 TX 02 00 4E 0A 9B ** ** 03 ** 0D\n"
        "   0.130000 RX 02 00 30 01 9B 03 D1 0D\n"
        "   0.140000 LOG ACK Recieve  \n"
        "   0.200000 SPEED 115200";
    QString error;
    const auto whole = nv7::parseCapture(text, &error);
    ASSERT_TRUE(whole) << error.toStdString();
    ASSERT_EQ(whole->size(), 5u);

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("run.capture")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(text);
    // Writing leaves the position at the end of the file. Without going back the reader would find
    // no lines at all.
    file.seek(0);
    std::vector<CaptureEvent> read;
    ASSERT_TRUE(nv7::readCapture(
        file, [&read](const CaptureEvent& event) { read.push_back(event); }, &error))
        << error.toStdString();
    ASSERT_EQ(read.size(), whole->size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].lineNumber, (*whole)[i].lineNumber);
        EXPECT_EQ(read[i].kind, (*whole)[i].kind);
        EXPECT_EQ(read[i].micros, (*whole)[i].micros);
        EXPECT_EQ(read[i].bytes, (*whole)[i].bytes);
        EXPECT_EQ(read[i].masked, (*whole)[i].masked);
        EXPECT_EQ(read[i].baudRate, (*whole)[i].baudRate);
        EXPECT_EQ(read[i].text, (*whole)[i].text);
    }
    // Comparing the two readers would not notice a mistake they both make, so a few values are
    // checked directly: the line number after the comments, the spaces at the end of the log text,
    // and the speed on the unfinished last line.
    EXPECT_EQ(read[0].lineNumber, 4);
    EXPECT_EQ(read[3].text, QStringLiteral("ACK Recieve  "));
    EXPECT_EQ(read[4].baudRate, 115200);
}

}  // namespace
