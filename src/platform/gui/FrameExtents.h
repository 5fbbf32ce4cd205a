#pragma once

#include <QMargins>
#include <optional>

class QWindow;

// The frame that the window manager puts around a top-level window, learnt before a window of that kind is
// first shown, so that its outer size is right from its first appearance. Margins are device-independent pixels.
namespace FrameExtents {
// Asks the window system for the frame it would give window, which must be created (and need not be shown).
void request(QWindow* window);
// The frame the window system has told for window, once it has answered.
std::optional<QMargins> reported(const QWindow* window);
} // namespace FrameExtents
