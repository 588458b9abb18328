// Places a top-level window by its outer rectangle (frame included), the rectangle the workspace
// file keeps for the program's windows. A window manager puts its frame around a window only after
// the window is shown, so until then nobody knows how large the frame is: a place given earlier
// and applied as if the frame were nothing would mix the frame and the inside of the window, and
// the window would grow or move by its frame at every start. A place is therefore applied as well
// as it can be at once, and again as soon as the window has its frame; until then the window
// reports the place it was given.
//
// A place the operator left is kept while enough of the window lies on the screens (it may span two
// monitors or overlap a panel); on other screens (a smaller screen, or one fewer) a window placed
// by the program comes back whole on the screen nearest its place. A place the program chooses
// itself, or the window manager for a window given none, is kept only while the window lies whole
// on the room of its screen.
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
// that the window has not yet taken asked for. A place with too little of it on the screens is
// fitted to them (see fittedToScreens); a size alone is made no larger than the window's screen
// leaves room for.
void placeOuter(QWidget *window, std::optional<QPoint> topLeft, std::optional<QSize> size);
void placeOuter(QWidget *window, const QRect &outer);

// Moves the window so that its frame's centre stands at the point; its size stays. A window that
// would not lie whole on the room of a screen is brought whole onto one (see wholeOnScreen).
void centreOn(QWidget *window, const QPoint &centre);

// Once the window stands on the screen where the window manager put it, a window the program
// gave no place that runs past the room of its screen is brought whole onto it (see
// wholeOnScreen). A window the program placed is left where it was placed.
void openWhole(QWidget *window);

// A screen of the desktop: the whole of it, and the room it leaves for windows (its available
// geometry: panels and task bars excluded).
struct ScreenArea
{
    QRect geometry;
    QRect room;
};

// Where a window whose frame was left at `outer` comes back on a desktop of the given screens. A
// place with enough of it on the screens stays exactly there: at least half of the window, and
// half of its top edge where its title bar is, lie on the union of the whole screens, so that it
// may span two monitors or overlap a panel. Any other comes back whole on the screen it overlaps
// most (see wholeOnScreen).
QRect fittedToScreens(const QRect &outer, const QList<ScreenArea> &screens);

// Where a window the program or the window manager chose to put at `outer` opens: exactly there
// when it lies whole within the room of one screen; otherwise whole on the room of the screen it
// overlaps most, or of the nearest when it overlaps none: as large as it was when that room holds
// it, no larger than the room otherwise, moved into the room as little as it takes.
QRect wholeOnScreen(const QRect &outer, const QList<ScreenArea> &screens);

// The window's outer rectangle: where its frame stands, or, while the window has no frame yet,
// where it was placed. A window the window manager places itself has its place once it stands on
// the screen (see whenOnScreen).
QRect outerRect(const QWidget *window);

// Calls `then` once the window stands on the screen: shown, and placed and framed by the window
// manager where there is one. Called from the event loop, at its next turn when the window stands
// there already; never once `context` is gone.
void whenOnScreen(QWidget *window, QObject *context, std::function<void()> then);

} // namespace WindowPlacement
