#include "ui/qtsoundplayer.h"

#include <QSoundEffect>
#include <QUrl>

namespace tolvex {

std::unique_ptr<SoundPlayer> systemSoundPlayer() {
    return std::make_unique<QtSoundPlayer>();
}

QtSoundPlayer::QtSoundPlayer() = default;
QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::play(const QString& path) {
    stop();
    // A fresh effect per sound: a source that failed to load leaves the effect in an error state
    // that a new source does not always clear.
    m_effect = std::make_unique<QSoundEffect>();
    m_effect->setSource(QUrl::fromLocalFile(path));
    m_effect->play(); // queued until loaded; a sound that cannot load never plays
}

void QtSoundPlayer::stop() {
    if (m_effect)
        m_effect->stop();
    m_effect.reset();
}

} // namespace tolvex
