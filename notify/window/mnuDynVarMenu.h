// The pick menu of dynamic variables, opened by the insert buttons of template boxes (the alarm
// e-mail's subject and additional text, the software log's formats). Each entry shows what it
// stands for and, in square brackets at its end, the variable: "Meter 3 [%mtrname3]". The caller
// inserts that variable in place of its box's selection.
#pragma once
#include <QString>

class QMenu;
class QWidget;

// The menu: "Site Name [%sitename]", "Time/Date Stamp [%timestamp]", the sub-menus "Meter Names",
// "Meter Values" (channels 1-4), "External Names", "External Values", "Custom LED Names", "Custom
// LED Values" (1-2), "Relay States [%relaystates]" and "Alarm Name [%alarmname]", which is greyed
// unless the alarm name is allowed (only alarm e-mails replace it). The menu belongs to `parent`.
QMenu *BuildDynVarMenu(QWidget *parent, bool allowAlarmName);

// Opens the menu at the mouse position over `owner` and returns the caption picked, or the empty
// text when the menu was closed without a pick.
QString ShowDynVarMenu(QWidget *owner, bool allowAlarmName);

// The variable of a picked caption: the text between its last "[" and its last character; empty
// for an empty caption or one without "[".
QString DynVarOfCaption(const QString &caption);

// Puts the variable of a picked caption in place of the selection of a text box (a QLineEdit,
// QPlainTextEdit or QTextEdit), at the caret when nothing is selected; an empty caption inserts
// nothing. True when text was inserted.
bool InsertDynVar(QWidget *box, const QString &caption);
