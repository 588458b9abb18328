// Places a top-level window by its outer rectangle (frame included), the rectangle the workspace
// file keeps for the program's windows. A window manager puts its frame around a window only after
// the window is shown, so until then nobody knows how large the frame is: a place given earlier
// and applied as if the frame were nothing would mix the frame and the inside of the window, and
// the window would grow or move by its frame at every start. A place is therefore applied as well
// as it can be at once, and again as soon as the window has its frame; until then the window
// reports the place it was given.
#pragma once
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
// that the window has not yet taken asked for.
void placeOuter(QWidget *window, std::optional<QPoint> topLeft, std::optional<QSize> size);
void placeOuter(QWidget *window, const QRect &outer);

// Moves the window so that its frame's centre stands at the point; its size stays.
void centreOn(QWidget *window, const QPoint &centre);

// The window's outer rectangle: where its frame stands, or, while the window has no frame yet,
// where it was placed. A window the window manager places itself has its place once it stands on
// the screen (see whenOnScreen).
QRect outerRect(const QWidget *window);

// Calls `then` once the window stands on the screen: shown, and placed and framed by the window
// manager where there is one. Called from the event loop, at its next turn when the window stands
// there already; never once `context` is gone.
void whenOnScreen(QWidget *window, QObject *context, std::function<void()> then);

} // namespace WindowPlacement
