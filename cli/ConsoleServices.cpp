#include "cli/ConsoleServices.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>

#include "cli/EventStream.h"
#include "cli/ExitCodes.h"
#include "platform/LostOutput.h"

namespace nv7cli {

namespace {

bool standardOutputLost = false;

}  // namespace

int statusWithLostOutput(int status) {
    return status == kExitOk && nv7::LostOutput::Any() ? kExitOutputLost : status;
}

void writeStandardOutput(const QByteArray& bytes) {
    if (standardOutputLost)
        return;
    errno = 0;
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    if (std::fwrite(bytes.constData(), 1, size, stdout) == size && std::fflush(stdout) == 0)
        return;
    const int error = errno;
    standardOutputLost = true;
    nv7::LostOutput::Report(QCoreApplication::translate("ConsoleServices", "標準出力"),
                            nv7::SystemErrorText(error));
}

bool standardOutputIsLost() {
    return standardOutputLost;
}

void printLine(const QString& line) {
    if (EventStream::On())
        EventStream::EmitText(QStringLiteral("line"), line);
    else
        writeStandardOutput(line.toUtf8() + '\n');
}

// In the event stream a message goes with the other events, in their order;
// once standard output is lost it still reaches standard error.
void printError(const QString& line) {
    if (EventStream::On() && !standardOutputLost) {
        EventStream::EmitText(QStringLiteral("message"), line);
        if (!standardOutputLost)
            return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void ConsoleMemo::appendLine(const QString& line) {
    if (EventStream::On())
        EventStream::EmitText(QStringLiteral("log"), line);
    else
        printLine(line);
    ++lines_;
}

}  // namespace nv7cli
