#pragma once
// The one font of every window, and the layout's places made to fit it.

#include <QFont>

class QGroupBox;

namespace tolvex {

// The layout's 8-point "MS Sans Serif", taken where that face exists and the platform's sans
// serif face elsewhere. Every window sets it on itself, so that a window made on its own (as the
// tests make them) looks as it does in the program; the program also makes it the application
// font, for the message boxes and file pickers.
QFont windowFont();

// The layout places a group's controls below a title as tall as on Windows, where the title sits
// on the frame line; here the title stands above the line and needs more room. Moves the
// controls down by what the title needs, keeping their order and spacing, and grows the group
// when they would then reach its frame. Call once the group holds its controls.
void placeBelowTitle(QGroupBox* group);

} // namespace tolvex
