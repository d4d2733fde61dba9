#include "support/Nv7SimProcess.h"

#include <signal.h>

#include <chrono>
#include <thread>

namespace nv7test {

void StartWithDefaultSignals(QProcess& process) {
    process.setChildProcessModifier([] {
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
    });
}

QString Nv7SimProcess::program() {
    return QStringLiteral(NV7_BIN_DIR "/nv7sim");
}

QString Nv7SimProcess::demoAccessFile() {
    return QStringLiteral(NV7_SOURCE_DIR "/config/access.ini.example");
}

Nv7SimProcess::Nv7SimProcess(const QString& linkPath, const QStringList& extra) : link_(linkPath) {
    // Always at the wire rate: nothing may depend on bytes arriving at once.
    const QStringList arguments{QStringLiteral("--link"), link_, QStringLiteral("--access"),
                                demoAccessFile(), QStringLiteral("--pace")};
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program(), arguments + extra);
    if (!process_.waitForReadyRead(5000))
        return;
    ready_ = QString::fromUtf8(process_.readLine()).trimmed() == QStringLiteral("ready ") + link_;
}

void Nv7SimProcess::stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    process_.waitForFinished(5000);
}

QString Nv7SimProcess::output() {
    return QString::fromUtf8(process_.readAllStandardOutput());
}

void Nv7SimProcess::powerCycle() {
    ::kill(static_cast<pid_t>(process_.processId()), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

void Nv7SimProcess::swapUnit() {
    ::kill(static_cast<pid_t>(process_.processId()), SIGHUP);
}

}  // namespace nv7test
