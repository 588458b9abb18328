#include "SettingsPage.h"

#include "Twips.h"
#include "frmSettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace {
// Refuses an edit that makes the text longer than the limit; shorter edits always pass. The box's
// text before the edit is the one it last announced (typed or written by the program).
class TypedLength : public QValidator
{
public:
    TypedLength(QLineEdit *box, int max) : QValidator(box), m_max(max), m_last(box->text())
    {
        connect(box, &QLineEdit::textChanged, this, [this](const QString &t) { m_last = t; });
    }
    State validate(QString &input, int &) const override
    {
        return input.size() > m_max && input.size() > m_last.size() ? Invalid : Acceptable;
    }

private:
    int m_max;
    QString m_last;
};
} // namespace

int tw(int twips)
{
    return Twips::toPixels(twips);
}

void PlaceTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(tw(left), tw(top), tw(width), tw(height));
}

void LimitTypedLength(QLineEdit *box, int maxTyped)
{
    box->setValidator(new TypedLength(box, maxTyped));
}

QString ArrayName(const char *name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

SettingsPage::SettingsPage(frmSettings *window, int index, int widthTwips, int heightTwips)
    : QWidget(window->pageContainer), m_window(window), m_index(index), m_width(widthTwips),
      m_height(heightTwips)
{
    setObjectName(ArrayName("page", index));
    setProperty("pictureBox", true);
    resize(tw(widthTwips), tw(heightTwips));
    hide();
}

SettingsSite &SettingsPage::Site() const
{
    return m_window->Site();
}

bool SettingsPage::DisplayingSettings() const
{
    return m_window->DisplayingSettings;
}

QLabel *SettingsPage::AddCaption(const QString &text, int left, int top, int width, const QString &name)
{
    auto *l = new QLabel(text, this);
    if (!name.isEmpty())
        l->setObjectName(name);
    PlaceTwips(l, left, top, width, RowHeight);
    return l;
}

QLineEdit *SettingsPage::AddBox(const QString &name, int left, int top, int width, int maxTyped)
{
    auto *b = new QLineEdit(this);
    b->setObjectName(name);
    PlaceTwips(b, left, top, width, RowHeight);
    if (maxTyped > 0)
        LimitTypedLength(b, maxTyped);
    return b;
}

QPushButton *SettingsPage::AddButton(const QString &name, const QString &caption, int left, int top,
                                     int width, int height)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setEnabled(false); // every Submit is closed until a change opens it
    PlaceTwips(b, left, top, width, height);
    return b;
}

SettingsPage::Row SettingsPage::AddRow(const RowLayout &layout, int top, const QString &caption,
                                       const QString &boxName, const QString &buttonName, int maxTyped,
                                       const QString &captionName)
{
    constexpr int ButtonWidth = 1000;
    AddCaption(caption, RowLeft, top, layout.captionWidth, captionName);
    QLineEdit *box = AddBox(boxName, layout.boxLeft, top, layout.boxWidth, maxTyped);
    QPushButton *submit =
        AddButton(buttonName, QStringLiteral("Submit"), layout.buttonLeft, top, ButtonWidth);
    return {box, submit};
}
