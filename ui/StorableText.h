// Text the operator types that goes into the workspace file, the options file or to a unit: those
// hold one byte per character (platform/Ansi), so a text with any other character is refused where
// it is typed, with a message that names the characters, and never stored as "?".
#pragma once
#include <QString>

class QLineEdit;
class QPlainTextEdit;

// The message that refuses the characters (as Ansi::unrepresentable gives them).
QString UnstorableTextMessage(const QString &characters);
// The message of a password field, which hides what is typed into it: it names the field (when
// given), never the characters.
QString UnstorablePasswordMessage(const QString &field);
// The box takes no typed, pasted or dropped text that holds such characters: it keeps what it held
// and a message box names them (a password field's names the field instead). Text the program writes into the
// box is not checked (it comes from the files and units, which hold nothing else).
void RefuseUnstorableText(QLineEdit *box);
void RefuseUnstorableText(QPlainTextEdit *box);
// A box the program itself may fill with such characters (a default log path in a data folder
// named in another alphabet): the operator types freely, and what he typed is judged once he is
// done with it, when he leaves the box or presses Enter. A typed text with such characters is not
// taken: the box shows again what it held before the edit, and one message box names them. Text
// the program writes into the box is taken as it is.
void RefuseUnstorableTextWhenDone(QLineEdit *box);
// Judges such a box at once (its window closes with the focus still in it); the message box, if
// any, is shown before this returns. Nothing for a box that is not judged this way.
void JudgeTypedText(QLineEdit *box);
// Whether a text the operator chose otherwise (a file picked in a dialog) can be stored; when not, a
// message box names the characters.
bool StorableOrTold(const QString &text);
