#pragma once
// The preview's sound player on Windows: the system's PlaySound, which plays a WAV file without
// waiting for it and stops the sound it played before. A file it cannot play gives the system's
// default sound, as the system does; without an audio device it stays silent.

#include "ui/soundplayer.h"

namespace tolvex {

class WinSoundPlayer : public SoundPlayer {
public:
    ~WinSoundPlayer() override;
    void play(const QString& path) override;
    void stop() override;
};

} // namespace tolvex
