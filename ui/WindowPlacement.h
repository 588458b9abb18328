// Places a top-level window by its outer rectangle (frame included), the rectangle the workspace
// file keeps for the program's windows. A window manager puts its frame around a window only after
// the window is shown, so until then nobody knows how large the frame is: a place given earlier
// and applied as if the frame were nothing would mix the frame and the inside of the window, and
// the window would grow or move by its frame at every start. A place is therefore applied as well
// as it can be at once, and again as soon as the window has its frame; until then the window
// reports the place it was given.
//
// A place is kept for the screens it was given on; on other screens (a smaller screen, or one
// fewer) a window placed by the program comes back whole on the screen nearest its place.
#pragma once
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace WindowPlacement {

// Moves the window so that its frame's top-left corner stands at topLeft (when given) and gives
// it the outer size (when given); pixels. A part not given stays as it is, or as an earlier call
// that the window has not yet taken asked for. A place that does not lie on the screens is
// fitted to them (see fittedToRooms); a size alone is made no larger than the window's screen
// leaves room for.
void placeOuter(QWidget *window, std::optional<QPoint> topLeft, std::optional<QSize> size);
void placeOuter(QWidget *window, const QRect &outer);

// Moves the window so that its frame's centre stands at the point; its size stays. Fitted to the
// screens as placeOuter is.
void centreOn(QWidget *window, const QPoint &centre);

// Where a window whose frame would stand at `outer` comes back on a desktop whose screens leave
// the given rooms (each screen's available geometry: panels excluded). A window that lies whole
// within the rooms stays exactly there. Any other comes back whole on the screen it overlaps
// most, or on the nearest when it overlaps none: as large as it was when that room holds it, no
// larger than the room otherwise, moved into the room as little as it takes.
QRect fittedToRooms(const QRect &outer, const QList<QRect> &rooms);

// The window's outer rectangle: where its frame stands, or, while the window has no frame yet,
// where it was placed. A window the window manager places itself has its place once it stands on
// the screen (see whenOnScreen).
QRect outerRect(const QWidget *window);

// Calls `then` once the window stands on the screen: shown, and placed and framed by the window
// manager where there is one. Called from the event loop, at its next turn when the window stands
// there already; never once `context` is gone.
void whenOnScreen(QWidget *window, QObject *context, std::function<void()> then);

} // namespace WindowPlacement
