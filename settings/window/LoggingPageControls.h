// The small builders of the Logging page's controls, shared by the files of the page (the page
// itself and its delivery schedules): each makes one control with its tip and places it in twips.
#pragma once
#include "FormHelpers.h"

#include <QLabel>
#include <QPushButton>

namespace LoggingPageControls {

inline QPushButton *button(QWidget *parent, const QString &name, const QString &caption, int left, int top,
                           int width, const QString &tip = {})
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    PlaceTwips(b, left, top, width, 375);
    return b;
}

inline QLabel *caption(QWidget *parent, const QString &text, int left, int top, int width,
                       const QString &tip = {})
{
    auto *l = new QLabel(text, parent);
    l->setToolTip(tip);
    PlaceTwips(l, left, top, width, 285);
    return l;
}

} // namespace LoggingPageControls
