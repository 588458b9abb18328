#include "SettingsPage.h"

#include "Twips.h"
#include "frmSettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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
