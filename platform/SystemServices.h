// Small system services: the beep, opening a file or web page with the desktop's handler, file
// times, and message boxes. The desktop parts (beep, open, message box) are carried out by the
// windowing layer the program installs (platform/gui); without it the program runs headless: the
// beep is silent, nothing is opened and a message box is answered with its safest button.
#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace SystemServices {
void beep();
// Opens a file, folder or URL with the desktop's handler; false when nothing took it.
bool shellOpen(const QString &pathOrUrl);
// Last-write time of a file in local time; invalid when the file cannot be read.
QDateTime fileModified(const QString &path);

// The desktop's own beep and opener (installed by the windowing layer, or by a test).
void setBeepHandler(std::function<void()> handler);
void setShellOpenHandler(std::function<bool(const QString &pathOrUrl)> handler);
} // namespace SystemServices

namespace MsgBox {
// The icons and buttons of a message box (the same values as the toolkit's own).
enum Icon { NoIcon = 0, Information = 1, Warning = 2, Critical = 3, Question = 4 };
enum StandardButton : int {
    NoButton = 0,
    Ok = 0x00000400,
    Yes = 0x00004000,
    No = 0x00010000,
    Cancel = 0x00400000,
};
using StandardButtons = int;
// A button of a box whose answers are not Yes, No and Cancel: its own caption, and the standard
// button that stands for it (what the box returns and a test's handler answers).
struct Caption
{
    StandardButton button;
    QString text;
};
using Captions = QList<Caption>;
using Handler = std::function<StandardButton(Icon, const QString &title, const QString &text, StandardButtons)>;
// A handler that also sees the buttons' own captions (empty for a box of standard buttons).
using CaptionedHandler = std::function<StandardButton(Icon, const QString &title, const QString &text,
                                                      StandardButtons, const Captions &captions)>;

// Shows a modal message box and returns the button pressed. A test's handler answers first; else
// the windowing layer's box. With neither, the text goes to the standard error and the safest
// button offered answers (Cancel, else No, else Ok).
StandardButton show(Icon icon, const QString &title, const QString &text, StandardButtons buttons = Ok);
// The same for a box whose buttons carry their own captions; the safest of them (Cancel, else No)
// is the one Enter and Escape press.
StandardButton ask(Icon icon, const QString &title, const QString &text, const Captions &captions);
// A test's answers (an empty function removes them); one handler at a time, of either kind.
void setHandler(Handler handler);
void setCaptionedHandler(CaptionedHandler handler);
// The windowing layer's real box.
void setPresenter(CaptionedHandler presenter);
} // namespace MsgBox
