#include "app/Sounds.h"

#include <QFile>
#include <QMediaDevices>
#include <QUrl>

namespace nv7 {

namespace {

QtMessageHandler passedOn = nullptr;

// Without a sound server the audio backend warns that it cannot reach one.
// The window is silent then, as documented, and the warning on the terminal
// tells the operator nothing; every other message goes on as before.
void dropSoundServerWarning(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("PulseAudioService:")))
        return;
    if (passedOn)
        passedOn(type, context, message);
}

// The audio outputs; the backend starts, and looks for its server, on the first call.
bool anyAudioOutput() {
    passedOn = qInstallMessageHandler(dropSoundServerWarning);
    const bool any = !QMediaDevices::audioOutputs().isEmpty();
    qInstallMessageHandler(passedOn);
    return any;
}

std::unique_ptr<QSoundEffect> loadEffect(const QString& path) {
    if (!QFile::exists(path))
        return nullptr;
    auto effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl(QStringLiteral("qrc") + path));
    return effect;
}

}  // namespace

QString SoundEffects::ResourcePath(SoundId sound) {
    return sound == Sound_ring5 ? QStringLiteral(":/WAVE/Sound_ring5")
                                : QStringLiteral(":/WAVE/Sound_alarm1");
}

void SoundEffects::Open() {
    Close();
    // A machine without an audio output (a build server, a bench PC without
    // speakers) goes on silently.
    if (!anyAudioOutput())
        return;
    ring_ = loadEffect(ResourcePath(Sound_ring5));
    alarm_ = loadEffect(ResourcePath(Sound_alarm1));
}

void SoundEffects::Close() {
    ring_.reset();
    alarm_.reset();
}

void SoundEffects::Play(SoundId sound) {
    (sound == Sound_ring5 ? rings_ : alarms_) += 1;
    QSoundEffect* effect = sound == Sound_ring5 ? ring_.get() : alarm_.get();
    if (!effect || effect->status() == QSoundEffect::Error)
        return;
    effect->stop();  // from the start, as a sound played again does
    effect->play();
}

}  // namespace nv7
