#include "platform/LostOutput.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace nv7 {

namespace {

struct Reports {
    QStringList told;
    LostOutput::Note note;
    bool telling = false;
};

Reports& reports() {
    static Reports instance;
    return instance;
}

}  // namespace

void LostOutput::Report(const QString& what, const QString& reason) {
    Reports& r = reports();
    if (r.told.contains(what))
        return;
    r.told << what;
    const QString text = QCoreApplication::translate(
                             "LostOutput", "%1 に書き込めません (%2)。以降は書き込みません。")
                             .arg(what, reason);
    const QString program = QCoreApplication::instance()
                                ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                : QStringLiteral("nv7");
    const QByteArray bytes = (program + QStringLiteral(": ") + text).toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
    // The log may itself write to the output that failed: it is marked
    // stopped before this is called, and a note never starts another.
    if (r.note && !r.telling) {
        r.telling = true;
        r.note(text);
        r.telling = false;
    }
}

bool LostOutput::Any() {
    return !reports().told.isEmpty();
}

void LostOutput::SetLogNote(Note note) {
    reports().note = std::move(note);
}

void LostOutput::Reset() {
    reports().told.clear();
}

QString SystemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace nv7
