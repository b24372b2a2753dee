#pragma once
#include <QRect>
#include <QSize>

namespace tolvex {

// The outer bounds of the main window for a size preset: centred on a screen of the given size,
// the offsets truncated toward zero and never clamped, so on a smaller screen they are negative.
QRect windowPresetBounds(const QSize& screen, int width, int height);

} // namespace tolvex
