// The layout check of the program's windows, in the program's font: every caption, check box,
// option button, push button, frame title and list of choices of a window holds its whole text,
// and the controls inside a frame stay off its border. Each function returns what it finds as
// lines ready for a test's message; an empty list is a window that passes.
#pragma once
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeWidget>

#include <cmath>

namespace LayoutCheck {

// A name that finds the control again: its object name, else its text and its parent's name.
inline QString nameOf(const QWidget *w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    QString text;
    if (const auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    return QStringLiteral("\"%1\" in %2")
        .arg(text, w->parentWidget() ? w->parentWidget()->objectName() : QString());
}

// The width a text takes, as the painting measures it (in fractions of a pixel, rounded up).
inline int textWidth(const QWidget *w, const QString &text)
{
    return int(std::ceil(QFontMetricsF(w->font()).horizontalAdvance(text)));
}

// The room a list cell gives its text: the section less the item view's text margins.
inline int cellRoom(const QTreeWidget *list, int column)
{
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return list->header()->sectionSize(column) - 2 * margin;
}

// The room a combo box gives the text of its choice.
inline int comboRoom(const QComboBox *c)
{
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    return c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
}

// Every control of the window whose text does not fit it, as "control "text": need > have". The
// controls named in `skip` are left out (a control laid over a list cell, which the column sizes).
inline QStringList clippedTexts(const QWidget *window, const QStringList &skip = {})
{
    QStringList out;
    const auto report = [&out](const QWidget *c, const QString &text, int need, int have) {
        if (need > have)
            out << QStringLiteral("%1 \"%2\": %3 > %4").arg(nameOf(c), text).arg(need).arg(have);
    };
    const auto checked = [&skip](const QWidget *c) {
        return !c->objectName().startsWith(QLatin1String("qt_")) && !skip.contains(c->objectName());
    };
    for (const QLabel *l : window->findChildren<QLabel *>()) {
        if (l->text().isEmpty() || !checked(l))
            continue;
        const QRect room = l->contentsRect();
        if (l->wordWrap())
            report(l, l->text(), l->heightForWidth(room.width()), room.height());
        else
            report(l, l->text(), textWidth(l, l->text()), room.width());
        report(l, l->text(), l->fontMetrics().height(), room.height());
    }
    for (const QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (b->text().isEmpty() || !checked(b))
            continue;
        if (qobject_cast<const QCheckBox *>(b) || qobject_cast<const QRadioButton *>(b)) {
            report(b, b->text(), b->sizeHint().width(), b->width());
            report(b, b->text(), b->fontMetrics().height(), b->height());
        } else if (qobject_cast<const QPushButton *>(b)) {
            const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
            report(b, b->text(), textWidth(b, b->text()) + 2 * margin, b->width());
        }
    }
    for (const QGroupBox *g : window->findChildren<QGroupBox *>()) {
        if (!checked(g))
            continue;
        const int indent = g->style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, g);
        report(g, g->title(), textWidth(g, g->title()) + indent, g->width());
    }
    for (const QComboBox *c : window->findChildren<QComboBox *>()) {
        if (!checked(c))
            continue;
        for (int i = 0; i < c->count(); ++i)
            report(c, c->itemText(i), textWidth(c, c->itemText(i)), comboRoom(c));
    }
    return out;
}

// Controls inside a frame that reach over its border or title.
inline QStringList overFrames(const QWidget *window)
{
    QStringList out;
    for (const QGroupBox *g : window->findChildren<QGroupBox *>()) {
        // Within the border and below the title, as the frame lays out its children.
        const QRect inside = g->contentsRect();
        for (const QWidget *c : g->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (!inside.contains(c->geometry()))
                out << QStringLiteral("%1 over the border of %2").arg(nameOf(c), g->objectName());
    }
    return out;
}

} // namespace LayoutCheck
