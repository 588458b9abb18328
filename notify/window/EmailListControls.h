// The small builders of the master e-mail list window's controls, shared by the files of the
// window: each makes one control and places it in twips.
#pragma once
#include "FormHelpers.h"
#include "StorableText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace EmailListControls {

constexpr int ButtonHeight = 375;

inline QLabel *label(QWidget *parent, const QString &text, int left, int top, int width, int height = 255)
{
    auto *l = new QLabel(text, parent);
    PlaceTwips(l, left, top, width, height);
    return l;
}

inline QLineEdit *textBox(QWidget *parent, const char *name, int left, int top, int width, int height = 285)
{
    auto *b = new QLineEdit(parent);
    b->setObjectName(QLatin1String(name));
    PlaceTwips(b, left, top, width, height);
    RefuseUnstorableText(b);
    return b;
}

inline QPushButton *button(QWidget *parent, const QString &name, const QString &caption, int left, int top,
                           int width, int height = ButtonHeight)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    PlaceTwips(b, left, top, width, height);
    return b;
}

} // namespace EmailListControls
