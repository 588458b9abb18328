// Types any text into a widget as a keyboard (or an input method) delivers it: one key press per
// character, carrying the character (a pair of surrogates as one), so that letters of every
// alphabet arrive as typed ones do. QTest's own typing takes Latin-1 letters only.
#pragma once
#include <QTest>
#include <QWidget>

inline void typeText(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
        i += length - 1;
    }
}
