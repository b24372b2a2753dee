/*
 * Plays sounds through the process-wide PlaySound, so players keep no state and stopping one
 * silences another's sound.
 */
#include "ui/winsoundplayer.h"

#include <QDir>

#include <windows.h>

#include <mmsystem.h>

namespace tolvex {

std::unique_ptr<SoundPlayer> systemSoundPlayer() {
    return std::make_unique<WinSoundPlayer>();
}

WinSoundPlayer::~WinSoundPlayer() {
    // An asynchronous sound would otherwise outlast its player.
    stop();
}

void WinSoundPlayer::play(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    // The cast holds because wchar_t is 16 bits on Windows, like QString's UTF-16 units.
    PlaySoundW(reinterpret_cast<const wchar_t*>(native.utf16()), nullptr, SND_FILENAME | SND_ASYNC);
}

void WinSoundPlayer::stop() {
    PlaySoundW(nullptr, nullptr, 0);
}

} // namespace tolvex
