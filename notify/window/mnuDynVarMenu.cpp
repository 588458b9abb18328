/*
 * Builds the pick menu of dynamic variables, shows it modally, and turns a picked caption into the
 * variable text that goes into a template box. ShowDynVarMenu returns only the caption.
 * DynVarOfCaption cuts the variable out of it, and InsertDynVar does that cut itself before
 * inserting, so callers pass captions rather than variables.
 */
#include "mnuDynVarMenu.h"

#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {
// One sub-menu of count entries numbered from 1. For example, item "Meter", variable "mtrname" and
// count 4 give entries from "Meter 1 [%mtrname1]" to "Meter 4 [%mtrname4]".
void addItems(QMenu *menu, const QString &title, const QString &item, const QString &variable, int count)
{
    QMenu *sub = menu->addMenu(title);
    for (int n = 1; n <= count; ++n) {
        const QString number = QString::number(n);
        sub->addAction(item + QLatin1Char(' ') + number + QStringLiteral(" [%") + variable + number +
                       QLatin1Char(']'));
    }
}
} // namespace

QMenu *BuildDynVarMenu(QWidget *parent, bool allowAlarmName)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("mnuDynVar"));
    menu->addAction(QStringLiteral("Site Name [%sitename]"));
    menu->addAction(QStringLiteral("Time/Date Stamp [%timestamp]"));
    addItems(menu, QStringLiteral("Meter Names"), QStringLiteral("Meter"), QStringLiteral("mtrname"), 4);
    addItems(menu, QStringLiteral("Meter Values"), QStringLiteral("Meter"), QStringLiteral("mtrval"), 4);
    addItems(menu, QStringLiteral("External Names"), QStringLiteral("External"), QStringLiteral("extname"),
             2);
    addItems(menu, QStringLiteral("External Values"), QStringLiteral("External"), QStringLiteral("extval"),
             2);
    addItems(menu, QStringLiteral("Custom LED Names"), QStringLiteral("Custom LED"),
             QStringLiteral("custname"), 2);
    addItems(menu, QStringLiteral("Custom LED Values"), QStringLiteral("Custom LED"),
             QStringLiteral("custval"), 2);
    menu->addAction(QStringLiteral("Relay States [%relaystates]"));
    menu->addAction(QStringLiteral("Alarm Name [%alarmname]"))->setEnabled(allowAlarmName);
    return menu;
}

QString ShowDynVarMenu(QWidget *owner, bool allowAlarmName)
{
    // The menu is a child of owner, so it can be destroyed while exec runs; the QPointer then
    // turns null and is tested before the picked action is read.
    QPointer<QMenu> menu = BuildDynVarMenu(owner, allowAlarmName);
    const QAction *picked = menu->exec(QCursor::pos());
    const QString caption = menu && picked ? picked->text() : QString();
    delete menu; // the owner may have gone while the menu was open
    return caption;
}

QString DynVarOfCaption(const QString &caption)
{
    const qsizetype open = caption.lastIndexOf(QLatin1Char('['));
    if (open < 0)
        return QString();
    // Example: in "Meter 3 [%mtrname3]" the "[" is at index 8 and the size is 19, so 9 characters
    // from index 9 give "%mtrname3".
    return caption.mid(open + 1, caption.size() - open - 2);
}

bool InsertDynVar(QWidget *box, const QString &caption)
{
    const QString variable = DynVarOfCaption(caption);
    if (variable.isEmpty() || !box)
        return false;
    // Any other kind of widget gets nothing inserted, and the function returns false.
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->insert(variable);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        plain->insertPlainText(variable);
    else if (auto *rich = qobject_cast<QTextEdit *>(box))
        rich->insertPlainText(variable);
    else
        return false;
    return true;
}
