// The frame a window manager puts around a top-level window of the program (caption bar and
// borders), as the window manager itself reports it, and word of when it sets or changes it. A
// window manager frames a window only after the window is shown, and the toolkit's own idea of the
// frame may lag behind or be taken while the window manager is still at work; on X11 this layer
// asks the X server for the frame extents the window manager publishes (_NET_FRAME_EXTENTS) and
// watches that property. Elsewhere it takes the toolkit's frame margins.
//
// Every length and place here is in the toolkit's pixels, as the window's own geometry is. The X
// server counts its own pixels, of which a scaled desktop puts several into one of the toolkit's
// (the screen's device pixel ratio, 2 on a desktop scaled to 200 %); what is read from the X
// server is converted by the ratio of the screen it stands on, rounded as the toolkit rounds.
#pragma once
#include <QMargins>
#include <QPoint>
#include <QSize>

#include <functional>
#include <optional>

class QObject;
class QWindow;

namespace WindowFrame {

// How far the frame reaches beyond the window on each side; none while the window has no frame
// (never shown, not yet framed, or shown without a window manager that says how large its frame
// is). A hidden window keeps the frame it had.
std::optional<QMargins> extents(QWindow *window);

// How much larger than its inside the window is with its frame; none while it has no frame (as
// for extents).
std::optional<QSize> size(QWindow *window);

// Where the window's inside stands on the screen, as the X server shows it; none while the window
// is not shown there (hidden, or not yet placed and shown by the window manager) and on a platform
// that does not tell. The toolkit learns where a window manager put a window only some time after
// the window is shown, and takes its own guess until then.
std::optional<QPoint> shownPosition(QWindow *window);

// Calls `changed` on the program's thread, after the event that told it, each time the window
// manager sets or changes the frame of the window, for as long as `context` exists. Nothing is
// ever called on a platform that does not tell.
void onChange(QWindow *window, QObject *context, std::function<void()> changed);

} // namespace WindowFrame
