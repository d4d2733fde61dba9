// nv7update-cli find and update with ports named wrongly: a malformed
// NV7UPDATE_PORTS or a repeated --port stops the program before any port is
// opened. No device is needed: nothing may be searched.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

void ensureApplication() {
    static int argc = 1;
    static char name[] = "cli_ports_e2e_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

CliRun runCli(const QString& portsVariable, const QStringList& arguments) {
    ensureApplication();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NV7UPDATE_PORTS"), portsVariable);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(NV7_BIN_DIR "/nv7update-cli"), arguments);
    process.closeWriteChannel();
    CliRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "nv7update-cli did not finish normally";
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

struct RefusalCase {
    const char* variable;
    QStringList arguments;
    const char* message;  // part of standard error
};

void expectRefused(const RefusalCase& c) {
    const CliRun run = runCli(QString::fromLatin1(c.variable), c.arguments);
    const std::string what = c.arguments.join(' ').toStdString() + " with " + c.variable;
    EXPECT_EQ(run.exitCode, 2) << what;
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message)))
        << what << ": " << run.err.toStdString();
    // Nothing was searched or written.
    EXPECT_TRUE(run.out.isEmpty()) << what << ": " << run.out.toStdString();
}

// The paths do not exist: a program that went on would fail to open them,
// never reach a device.
TEST(CliPorts, AMalformedVariableExitsTwoNamingTheEntry) {
    const RefusalCase cases[] = {
        {"COM1=/nonexistent/a;COMx=/nonexistent/b",
         {"find", "--port", "COM1"},
         "\"COMx=/nonexistent/b\": \"COMx\" はポート名ではありません"},
        {"com1=/nonexistent/a", {"find"}, "\"com1=/nonexistent/a\""},
        {"COM1=/nonexistent/a;COM1=/nonexistent/b",
         {"find", "--all"},
         "\"COM1=/nonexistent/b\": COM1 が二度指定されています"},
        {"COM300=/nonexistent/a",
         {"update", "--port", "COM1", "--yes"},
         "\"COM300=/nonexistent/a\""},
        {"COM1=", {"update", "--port", "COM1", "--yes"}, "\"COM1=\": パスが空です"},
        {"COM1 /nonexistent/a;", {"update", "--port", "COM1", "--yes"}, "\"COM1 /nonexistent/a\""},
    };
    for (const RefusalCase& c : cases) {
        expectRefused(c);
    }
    // The message says what the operator must know: the variable is refused.
    const CliRun run = runCli(QStringLiteral("COM0=/nonexistent/a"), {QStringLiteral("find")});
    EXPECT_TRUE(run.err.startsWith(QStringLiteral(
        "nv7update-cli: NV7UPDATE_PORTS の書き方が正しくないため、シリアルポートを使いません: ")))
        << run.err.toStdString();
}

TEST(CliPorts, ARepeatedPortOrImageIsAUsageError) {
    const char* variable = "COM1=/nonexistent/a;COM2=/nonexistent/b";
    const RefusalCase cases[] = {
        {variable, {"find", "--port", "COM1", "--port", "COM2"}, "--port is given more than once"},
        {variable, {"find", "--port=COM2", "--port", "COM2"}, "--port is given more than once"},
        // update takes several ports, but each once, and only with --yes.
        {variable,
         {"update", "--port", "COM2", "--yes", "--port=COM2"},
         "--port COM2 is given more than once"},
        {variable, {"update", "--port", "COM2", "--port", "COM1"}, "several ports need --yes"},
        {variable,
         {"update", "--port", "COM1", "--image", "/nonexistent/a.HEX", "--image",
          "/nonexistent/b.HEX"},
         "--image is given more than once"},
    };
    for (const RefusalCase& c : cases) {
        expectRefused(c);
    }
}

TEST(CliPorts, PortNumbersAbove255AreRefusedAsByTheVariable) {
    const char* variable = "COM1=/nonexistent/a";
    const RefusalCase cases[] = {
        {variable, {"find", "--port", "COM256"}, "--port takes COM<n>, n from 1 to 255"},
        {variable, {"find", "--port", "COM01"}, "--port takes COM<n>, n from 1 to 255"},
        {variable, {"update", "--port", "COM256"}, "--port COM<n> is required (n from 1 to 255)"},
        {"COM256=/nonexistent/a", {"find", "--all"}, "\"COM256=/nonexistent/a\""},
    };
    for (const RefusalCase& c : cases) {
        expectRefused(c);
    }
}

}  // namespace

// A port the variable names at a path that does not exist: one message and
// the usage exit status, as for a port nobody names, instead of an open
// error at every speed of the search.
TEST(CliPorts, APortWhosePathDoesNotExistIsRefusedOnce) {
    const char* variable = "COM1=/nonexistent/a;COM2=/nonexistent/b";
    const char* message = "COM1: /nonexistent/a does not exist: no such serial port";
    const RefusalCase cases[] = {
        {variable, {"find", "--port", "COM1"}, message},
        // Without --port the preselected COM1 is searched.
        {variable, {"find"}, message},
        {variable, {"update", "--port", "COM1"}, message},
        // Every port is checked before any update starts; COM2 is there.
        {"COM1=/nonexistent/a;COM2=/dev/null",
         {"update", "--port", "COM2", "--port", "COM1", "--yes"},
         message},
        {variable, {"maint", "--port", "COM1", "rom"}, message},
        {variable, {"boot", "--port", "COM1", "id-check"}, message},
    };
    for (const RefusalCase& c : cases) {
        const CliRun run = runCli(QString::fromLatin1(c.variable), c.arguments);
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, QStringLiteral("nv7update-cli: ") + QString::fromUtf8(message) + '\n');
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}
