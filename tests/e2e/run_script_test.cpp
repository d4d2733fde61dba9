// scripts/run on a machine without a display, as a new user runs it: the
// command line updates the simulated R/W where the terminal shows it, and
// the script says how to see the window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "run_script_e2e_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

TEST(RunScript, WithoutADisplayTheCommandLineUpdatesTheSimulatedRw) {
    ensureApplication();
    QTemporaryDir demo;
    ASSERT_TRUE(demo.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The programs of this build, and the demo's files in the test's own folder.
    environment.insert(QStringLiteral("NV7_RUN_BIN_DIR"), QStringLiteral(NV7_BIN_DIR));
    environment.insert(QStringLiteral("NV7_RUN_DEMO_DIR"), demo.path());
    // The update's record too: the user's own record file is no place for it.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), demo.path());
    QProcess script;
    script.setProcessEnvironment(environment);
    script.start(QStringLiteral(NV7_SOURCE_DIR "/scripts/run"), {});
    script.closeWriteChannel();
    // It ends by itself: a paced update at the boot program's top rate.
    const bool finished = script.waitForFinished(120'000);
    if (!finished) {
        script.kill();
        script.waitForFinished();
    }
    const QString out = QString::fromUtf8(script.readAllStandardOutput());
    const QString err = QString::fromUtf8(script.readAllStandardError());
    ASSERT_TRUE(finished) << out.toStdString();
    EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(script.exitCode(), 0) << out.toStdString() << err.toStdString();
    const QStringList lines = out.split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("ライト         : OK"))) << out.toStdString();
    // The progress of the write, then the verdict, then how to see the window.
    EXPECT_FALSE(
        lines.filter(QRegularExpression(QStringLiteral("^> ライト .* block \\d+/\\d+"))).isEmpty());
    const auto verdict = lines.indexOf(QStringLiteral("OK"));
    const auto advice = lines.indexOf(QRegularExpression(QStringLiteral("To see the window.*")));
    ASSERT_GE(verdict, 0) << out.toStdString();
    EXPECT_GT(advice, verdict);
    EXPECT_TRUE(out.contains(QStringLiteral("DISPLAY"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Xvfb.")));
    EXPECT_FALSE(err.contains(QStringLiteral("PulseAudioService"))) << err.toStdString();
}

}  // namespace
