#pragma once
#include <QString>

#include <memory>

namespace tolvex {

// Plays a sound file without waiting for it; starting a sound stops the one playing before.
// Where there is no audio device it stays silent.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString& path) = 0;
    virtual void stop() = 0;
};

// The machine's own player: Qt Multimedia (qtsoundplayer.h), PlaySound on Windows
// (winsoundplayer.h).
std::unique_ptr<SoundPlayer> systemSoundPlayer();

} // namespace tolvex
