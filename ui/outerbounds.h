#pragma once
// Windows whose layout gives their outer size, frame and title bar included.

#include <QRect>

#include <functional>

class QWidget;

namespace tolvex {

// Sets a top-level window's outer bounds, counting the frame the window system has put around
// it so far (none before the window is first shown).
void setOuterBounds(QWidget* window, const QRect& outer);

// Runs `place` when the window is first shown, and once more when the window system has framed
// it: under a window manager the frame comes only after the window is mapped, so the first
// placing counts it as empty and makes the window too big by the frame.
void placeWhenFramed(QWidget* window, std::function<void()> place);

} // namespace tolvex
