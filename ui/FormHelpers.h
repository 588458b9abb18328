// Helpers shared by the program's windows: whole-number boxes, typed-length limits, the windows'
// own colour, placing controls in twips, control-array names, list columns found by key, and
// whether a window is loaded.
#pragma once
#include <QString>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

// Keeps a whole-number box within 0..32767 (see the rules in the source).
void ValidateInt(QLineEdit *box);
// Keeps typed text within maxTyped characters; text the program writes may be longer (a longer
// text can still be shortened by typing).
void LimitTypedLength(QLineEdit *box, int maxTyped);
// Twips to pixels, for placing controls.
int tw(int twips);
void PlaceTwips(QWidget *w, int left, int top, int width, int height);
// The width a text takes in a control's font, as it is painted, in twips of whole pixels.
int TextTwips(const QWidget *w, const QString &text);
// The width for a control that shows the text: the design width, or the width of the text with a
// pixel to spare on each side when the font needs more.
int FitTwips(const QWidget *w, const QString &text, int designTwips);
// The same for a push button, whose text keeps the style's button margin on each side.
int FitButtonTwips(const QPushButton *b, int designTwips);
// The name of element i of a control array: "txtLowerSet(2)".
QString ArrayName(const char *name, int index);
// Paints a window and its labels, frames, picture boxes, check boxes and option buttons.
void SetFormBackColor(QWidget *window, quint32 winColor);
// The column of a list whose header carries that key (Qt::UserRole of the header item); -1 and a
// logged error for an unknown key.
int GetColumnIndex(QTreeWidget *list, const QString &key);
// Marks a list column with its key.
void SetColumnKey(QTreeWidget *list, int column, const QString &key);
// One of the program's windows has exactly that name.
bool IsFormLoaded(const QString &name);
