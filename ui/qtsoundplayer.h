#pragma once
// The preview's sound player over Qt Multimedia. Playing starts at once and returns; a new sound
// stops the one before. Without an audio device, or for a file that cannot be played, it stays
// silent and reports nothing.

#include "ui/soundplayer.h"

#include <memory>

class QSoundEffect;

namespace tolvex {

class QtSoundPlayer : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;

    void play(const QString& path) override;
    void stop() override;

private:
    std::unique_ptr<QSoundEffect> m_effect;
};

} // namespace tolvex
