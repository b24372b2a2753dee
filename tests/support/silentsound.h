#pragma once
// The sound seam in GUI tests that do not listen: plays nothing.

#include "ui/soundplayer.h"

namespace tolvex {

class SilentSound : public SoundPlayer {
public:
    void play(const QString&) override {}
    void stop() override {}
};

} // namespace tolvex
