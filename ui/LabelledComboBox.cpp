#include "LabelledComboBox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>

namespace {
// The accessible side of a LabelledComboBox: named as a widget is (accessible name, else buddy
// label), valued by the current choice; it opens and closes its list and has that list as its
// child, as Qt's own interface of a combo box does.
class LabelledComboAccessible : public QAccessibleWidget
{
public:
    explicit LabelledComboAccessible(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return combo()->currentText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return combo()->view() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && combo()->view() ? QAccessible::queryAccessibleInterface(combo()->view())
                                             : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && combo()->view() && child->object() == combo()->view() ? 0 : -1;
    }
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction()) {
            if (combo()->view() && combo()->view()->isVisible())
                combo()->hidePopup();
            else
                combo()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }
};

QAccessibleInterface *labelledComboFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("LabelledComboBox"))
        if (auto *box = qobject_cast<LabelledComboBox *>(object))
            return new LabelledComboAccessible(box);
    return nullptr;
}
} // namespace

LabelledComboBox::LabelledComboBox(QWidget *parent) : QComboBox(parent)
{
    // Asked for by class name from the most derived class up, so this comes before Qt's own
    // interface of a QComboBox.
    static const bool installed = [] {
        QAccessible::installFactory(labelledComboFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void LabelledComboBox::showPopup()
{
    emit dropDown();
    QComboBox::showPopup();
}
