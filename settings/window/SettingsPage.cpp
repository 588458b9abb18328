/*
 * A page of the settings window, kept as a hidden widget in the window's page container. Its size
 * is held in twips alongside the widget's pixel size, and SetSizeTwips changes both and signals
 * it. Measuring helpers fit widths to texts in this page's font, and builders place captions,
 * boxes and Submit buttons in twips; AddRow combines them into one labelled row.
 */
#include "SettingsPage.h"

#include "StorableText.h"
#include "Twips.h"
#include "frmSettings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

SettingsPage::SettingsPage(frmSettings *window, int index, int widthTwips, int heightTwips)
    : QWidget(window->pageContainer), m_window(window), m_index(index), m_width(widthTwips),
      m_height(heightTwips)
{
    setObjectName(ArrayName("page", index));
    setProperty("pictureBox", true);
    resize(tw(widthTwips), tw(heightTwips));
    // A page stays hidden until it is shown.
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

int SettingsPage::TextTwips(const QString &text) const
{
    return ::TextTwips(this, text);
}

int SettingsPage::FitTwips(const QString &text, int designTwips) const
{
    return ::FitTwips(this, text, designTwips);
}

int SettingsPage::ComboTwips(const QStringList &texts, int designTwips) const
{
    // What a list of choices keeps beside the text (frame, arrow), in this style.
    QComboBox probe;
    probe.setFont(font());
    // The probe needs a real size before the style can report where its edit field lies; the frame
    // and arrow are the probe's width less that field.
    probe.resize(200, probe.sizeHint().height());
    QStyleOptionComboBox opt;
    opt.initFrom(&probe);
    opt.frame = true;
    const int field = probe.style()
                          ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &probe)
                          .width();
    int widest = 0;
    for (const QString &t : texts)
        widest = qMax(widest, TextTwips(t));
    // Widest text 1800 twips plus 300 twips of frame and arrow gives 2100, unless the design width
    // is larger.
    return qMax(designTwips, widest + (probe.width() - field) * Twips::PerPixel);
}

void SettingsPage::SetSizeTwips(int widthTwips, int heightTwips)
{
    // The twips are stored before the signal, so listeners read the new size.
    m_width = widthTwips;
    m_height = heightTwips;
    resize(tw(widthTwips), tw(heightTwips));
    emit sizeTwipsChanged();
}

void SettingsPage::SetSubmitAll(INETThread::SubmitAllRun run, QPushButton *button)
{
    m_submitAllRun = run;
    m_submitAll = button;
}

QLabel *SettingsPage::AddCaption(const QString &text, int left, int top, int width, const QString &name)
{
    auto *l = new QLabel(text, this);
    if (!name.isEmpty())
        l->setObjectName(name);
    // The caption's width is fitted to its text, starting from the given width.
    PlaceTwips(l, left, top, FitTwips(text, width), RowHeight);
    return l;
}

QLineEdit *SettingsPage::placedBox(const QString &name, int left, int top, int width)
{
    auto *b = new QLineEdit(this);
    b->setObjectName(name);
    PlaceTwips(b, left, top, width, RowHeight);
    return b;
}

QLineEdit *SettingsPage::AddBox(const QString &name, int left, int top, int width, int maxTyped)
{
    QLineEdit *b = placedBox(name, left, top, width);
    // A maxTyped of 0 or less sets no length limit.
    if (maxTyped > 0)
        LimitTypedLength(b, maxTyped);
    // Every text of the window goes to the unit or into the workspace.
    RefuseUnstorableText(b);
    return b;
}

QLineEdit *SettingsPage::AddPathBox(const QString &name, int left, int top, int width)
{
    QLineEdit *b = placedBox(name, left, top, width);
    // A path box is checked once editing is done rather than as each character is typed.
    RefuseUnstorableTextWhenDone(b);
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
    QLabel *label = AddCaption(caption, RowLeft, top, layout.captionWidth, captionName);
    QLineEdit *box = AddBox(boxName, layout.boxLeft, top, layout.boxWidth, maxTyped);
    QPushButton *submit =
        AddButton(buttonName, QStringLiteral("Submit"), layout.buttonLeft, top, ButtonWidth);
    // The buddy lets the caption's shortcut focus the box; the accessible names carry the caption
    // to the box and its Submit.
    label->setBuddy(box);
    box->setAccessibleName(caption);
    submit->setAccessibleName(QStringLiteral("Submit ") + caption);
    return {box, submit};
}
