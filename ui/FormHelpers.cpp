/*
 * Helpers for the program's windows, each working alone on the widget it is given. Two helpers,
 * whole-number boxes and typed-length limits, guard line edits. Others measure text and place
 * controls in twips, converting through the Twips helpers. The rest paint a window's background
 * onto selected children, find list columns through a key kept in the header item, and look up
 * top-level windows by object name.
 */
#include "FormHelpers.h"

#include "SystemServices.h"
#include "Twips.h"
#include "WinColor.h"
#include "modConvert.h"
#include "modMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QValidator>

#include <cmath>

namespace {
// Refuses an edit that makes the text longer than the limit; shorter edits always pass. The box's
// text before the edit is the one it last announced (typed or written by the program).
class TypedLength : public QValidator
{
public:
    TypedLength(QLineEdit *box, int max) : QValidator(box), m_max(max), m_last(box->text())
    {
        // Every change, including text set by the program, becomes the new baseline, so a long
        // program-written text can later be shortened by typing.
        connect(box, &QLineEdit::textChanged, this, [this](const QString &t) { m_last = t; });
    }
    State validate(QString &input, int &) const override
    {
        // With a limit of 10 and a last text of 12 characters, an edit to 13 is refused, while an
        // edit to 11 passes even though it is still over the limit.
        return input.size() > m_max && input.size() > m_last.size() ? Invalid : Acceptable;
    }

private:
    int m_max;
    QString m_last;
};
} // namespace

void ValidateInt(QLineEdit *box)
{
    if (!box)
        return;
    bool numeric = true;
    const QString kept = ValidIntText(box->text(), &numeric);
    // The text is written back only when it changed, so an already valid box emits no extra
    // textChanged.
    if (kept != box->text())
        box->setText(kept);
    if (!numeric) {
        SystemServices::beep();
        // Focus and selection are taken only when the box can hold focus, so the operator can
        // retype the whole value at once.
        if (box->focusPolicy() != Qt::NoFocus && box->isEnabled()) {
            box->setFocus();
            box->selectAll();
        }
    }
}

void LimitTypedLength(QLineEdit *box, int maxTyped)
{
    // This replaces any validator the box already had; the new one is parented to the box and is
    // destroyed with it.
    box->setValidator(new TypedLength(box, maxTyped));
}

int tw(int twips)
{
    return Twips::toPixels(twips);
}

void PlaceTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(tw(left), tw(top), tw(width), tw(height));
}

int TextTwips(const QWidget *w, const QString &text)
{
    // The text is rounded up to whole pixels before converting: an advance of 40.3 pixels counts
    // as 41 pixels times Twips::PerPixel.
    return int(std::ceil(QFontMetricsF(w->font()).horizontalAdvance(text))) * Twips::PerPixel;
}

int FitTwips(const QWidget *w, const QString &text, int designTwips)
{
    return qMax(designTwips, TextTwips(w, text) + 2 * Twips::PerPixel);
}

int FitButtonTwips(const QPushButton *b, int designTwips)
{
    const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
    // The style's margin is given in pixels, so it is doubled for both sides and then converted to
    // twips.
    return qMax(designTwips, TextTwips(b, b->text()) + 2 * margin * Twips::PerPixel);
}

QString ArrayName(const char *name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

void SetFormBackColor(QWidget *window, quint32 winColor)
{
    if (!window)
        return;
    const QColor c = WinColor::toQColor(winColor);
    auto paint = [&c](QWidget *w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, c);
        w->setPalette(p);
        // Without auto-fill the widget would keep showing its parent's background instead of the
        // new Window colour.
        w->setAutoFillBackground(true);
    };
    paint(window);
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *w : children) {
        // The exact metaObject test paints only plain QFrame instances, not widgets derived from
        // QFrame; a widget counts as a picture box through its "pictureBox" property.
        if (qobject_cast<QLabel *>(w) || qobject_cast<QGroupBox *>(w) || qobject_cast<QCheckBox *>(w) ||
            qobject_cast<QRadioButton *>(w) ||
            (qobject_cast<QFrame *>(w) && w->metaObject() == &QFrame::staticMetaObject) ||
            w->property("pictureBox").toBool())
            paint(w);
    }
}

void SetColumnKey(QTreeWidget *list, int column, const QString &key)
{
    list->headerItem()->setData(column, Qt::UserRole, key);
}

int GetColumnIndex(QTreeWidget *list, const QString &key)
{
    if (list) {
        // The scan is linear, and the first column with a matching key wins if keys repeat; a null
        // list falls through to the error.
        for (int i = 0; i < list->columnCount(); ++i)
            if (list->headerItem()->data(i, Qt::UserRole).toString() == key)
                return i;
    }
    TrapError(35601, QStringLiteral("Element not found"), QStringLiteral("GetColumnIndex"),
              QStringLiteral("Module"), QStringLiteral("modMain"), __LINE__);
    // Callers must check for -1, because the error is only reported and no exception is thrown.
    return -1;
}

bool IsFormLoaded(const QString &name)
{
    // Top-level widgets include hidden ones, so a window that is loaded but not shown still
    // counts; names must match exactly, including case.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->objectName() == name)
            return true;
    return false;
}
