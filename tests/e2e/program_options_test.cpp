// --version and --help of the three programs, and the window's refusal of an
// option it does not know, as a user runs them: each answers at once, without
// a window or a port.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

void ensureApplication() {
    static int argc = 1;
    static char name[] = "program_options_e2e_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// A program that opens its window or waits on a port does not finish within
// the short bound, and the run says so.
// displayless: DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed, as on a
// console without a desktop.
ProgramRun runProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& extra = {}, bool displayless = false) {
    ensureApplication();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(extra);
    if (displayless) {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(NV7_BIN_DIR "/") + program, arguments);
    ProgramRun run;
    run.finished = process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit;
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

TEST(ProgramOptions, VersionPrintsTheNameAndTheProductVersion) {
    for (const char* program : {"nv7update", "nv7update-cli", "nv7sim"}) {
        SCOPED_TRACE(program);
        const ProgramRun run = runProgram(QLatin1String(program), {QStringLiteral("--version")});
        ASSERT_TRUE(run.finished) << "still running after 5 s";
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, QLatin1String(program) + QStringLiteral(" " NV7_PRODUCT_VERSION "\n"));
        EXPECT_EQ(run.err, QString());
    }
}

TEST(ProgramOptions, WindowHelpListsItsOptionsWithoutStartingTheWindow) {
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        const ProgramRun run = runProgram(QStringLiteral("nv7update"), {QLatin1String(help)});
        ASSERT_TRUE(run.finished) << "still running after 5 s";
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("usage: nv7update ")))
            << run.out.toStdString();
        for (const char* option : {"--capture FILE", "--help", "--version", "-platform"})
            EXPECT_TRUE(run.out.contains(QLatin1String(option))) << option;
        EXPECT_EQ(run.err, QString());
    }
}

TEST(ProgramOptions, WindowRefusesWhatItDoesNotKnowAndLeavesQtItsOwn) {
    struct Case {
        QStringList arguments;
        const char* message;
    };
    const Case cases[] = {
        {{QStringLiteral("--bogus")}, "nv7update: unknown option '--bogus'\n"},
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-x")},
         "nv7update: unknown option '-x'\n"},
        {{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("firmware.HEX")},
         "nv7update: unexpected argument 'firmware.HEX'\n"},
        {{QStringLiteral("--capture")}, "nv7update: --capture needs a file name\n"},
    };
    // With a display and without one: the usage error comes before Qt
    // looks for a display to connect to.
    for (const bool displayless : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString() +
                         (displayless ? " (no display)" : ""));
            const ProgramRun run =
                runProgram(QStringLiteral("nv7update"), c.arguments, {}, displayless);
            ASSERT_TRUE(run.finished) << "still running after 5 s";
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.err, QLatin1String(c.message) +
                                   QStringLiteral("usage: nv7update [--engineer] [--capture FILE] "
                                                  "[--lang ja|en] [Qt's options]\n"
                                                  "       nv7update --station [--start] "
                                                  "[--lang ja|en] [Qt's options]\n"
                                                  "       nv7update --help | --version\n"
                                                  "(see nv7update --help)\n"));
            EXPECT_EQ(run.out, QString());
        }
    }
}

// --help and --version need no display either.
TEST(ProgramOptions, WindowAnswersHelpAndVersionWithoutADisplay) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const ProgramRun run =
            runProgram(QStringLiteral("nv7update"), {QLatin1String(option)}, {}, true);
        ASSERT_TRUE(run.finished) << "still running after 5 s";
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("nv7update ")) ||
                    run.out.startsWith(QStringLiteral("usage: nv7update ")))
            << run.out.toStdString();
        EXPECT_EQ(run.err, QString());
    }
}

// A capture file that is a serial port's device would send the capture down
// that line: refused before the window opens, and nothing is written to it.
TEST(ProgramOptions, WindowRefusesACaptureOnASerialPortsDevice) {
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("ttyRW"));
    QFile file(device);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString alias = dir.filePath(QStringLiteral("rw-alias"));
    ASSERT_TRUE(QFile::link(device, alias));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("NV7UPDATE_PORTS"), QStringLiteral("COM3=") + device);
    environment.insert(QStringLiteral("NV7UPDATE_EXIT_ON_FIRST_PAINT"), QStringLiteral("1"));
    const ProgramRun run =
        runProgram(QStringLiteral("nv7update"), {QStringLiteral("--capture"), alias}, environment);
    ASSERT_TRUE(run.finished) << "still running after 5 s";
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("--capture ") + alias + QStringLiteral(": is COM3")))
        << run.err.toStdString();
    EXPECT_EQ(QFileInfo(device).size(), 0);
}

// Qt's options are still Qt's: the window starts with them (and ends at its
// first paint, as the start-up benchmark has it).
TEST(ProgramOptions, WindowStartsWithQtsOwnOptions) {
    QProcessEnvironment exitOnPaint;
    exitOnPaint.insert(QStringLiteral("NV7UPDATE_EXIT_ON_FIRST_PAINT"), QStringLiteral("1"));
    const ProgramRun run = runProgram(QStringLiteral("nv7update"),
                                      {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                       QStringLiteral("-style"), QStringLiteral("fusion")},
                                      exitOnPaint);
    ASSERT_TRUE(run.finished) << "still running after 5 s";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("first window painted\n"));
}

// Without a sound server the window is silent, and the audio backend's
// warning about the missing server does not reach the terminal.
TEST(ProgramOptions, WindowKeepsTheMissingSoundServerToItself) {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("NV7UPDATE_EXIT_ON_FIRST_PAINT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/pulse"));
    const ProgramRun run = runProgram(QStringLiteral("nv7update"), {}, environment);
    ASSERT_TRUE(run.finished) << "still running after 5 s";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("PulseAudioService"))) << run.err.toStdString();
}

}  // namespace
