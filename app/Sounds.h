#pragma once

#include <QAudioDevice>
#include <QSoundEffect>
#include <QString>
#include <memory>

namespace nv7 {

// The two sounds, by the names of their resources.
enum SoundId { Sound_ring5, Sound_alarm1 };

// The sounds of the result: loaded from the program's resources once and
// played from memory without waiting. Without an audio output, or without
// the resources, playing does nothing.
class SoundEffects {
  public:
    void Open();
    void Close();
    bool IsOpen() const { return ring_ || alarm_; }
    void Play(SoundId sound);

    static QString ResourcePath(SoundId sound);  // ":/WAVE/Sound_ring5"
    // How often Play was asked for each sound, whether it could sound or not.
    int PlayCount(SoundId sound) const { return sound == Sound_ring5 ? rings_ : alarms_; }

  private:
    std::unique_ptr<QSoundEffect> ring_;
    std::unique_ptr<QSoundEffect> alarm_;
    int rings_ = 0;
    int alarms_ = 0;
};

}  // namespace nv7
