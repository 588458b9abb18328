/*
 * Builds the scalar rows and the byte-family rows, each a box and a Submit, plus Submit all and
 * the enable ticks that sit on the window's frames. Each box's change handler weighs its text
 * against the record's field and admin rights to open or close its Submit. Each Submit sends one
 * field and closes on success. The ticks send their change at once, except while
 * DisplayingSettings reports the page is being filled from the record.
 */
#include "frmSettings_Limits.h"

#include "SettingChecks.h"
#include "SettingsSite.h"
#include "SettingsSubmits.h"
#include "frmSettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr SettingsPage::RowLayout Layout{3660, 3780, 600, 4440};
// Every row on this page gets this limit, so the scalars and all byte fields share it.
constexpr int MaxTyped = 3;

int family(ByteFamily f)
{
    return static_cast<int>(f);
}

// The numbers of the caption labels beside the boxes, by family and index.
constexpr int ByteCaptionNumbers[8][4] = {{0, 1, 2, 3},     {4, 5, 38, 39},   {40, 41, 42, 43},
                                          {31, 32, 49, 50}, {51, 52, 53, 54}, {55, 56, 57, 58},
                                          {44, 45, -1, -1}, {46, 47, -1, -1}};
// Caption label numbers for the scalar rows, by scalar index.
constexpr int ScalarCaptionNumbers[4] = {33, 68, 73, 74};
} // namespace

LimitsPage::LimitsPage(frmSettings *window) : SettingsPage(window, 0, 5835, 10215)
{
    int top = 60;
    // Each call places a row at top and moves top down one step. Rows therefore stack in creation
    // order: scalars first, then the byte families in ByteFamilies order. Submit all goes below
    // the last row.
    auto row = [&](const QString &caption, int captionNumber, const QString &box, const QString &button) {
        const Row r =
            AddRow(Layout, top, caption, box, button, MaxTyped, ArrayName("lblDisp", captionNumber));
        // Boxes show 0 until DisplaySettings fills them from the record.
        r.box->setText(QStringLiteral("0"));
        top += RowStep;
        return std::pair{r.box, r.submit};
    };
    for (int i = 0; i < ScalarCount; ++i) {
        auto [b, s] = row(ScalarCaption(i), ScalarCaptionNumbers[i], ArrayName("txtScalar", i),
                          ArrayName("cmdScalarSubmit", i));
        txtScalar[i] = b;
        cmdScalarSubmit[i] = s;
        connect(b, &QLineEdit::textChanged, this, [this, i] { txtScalar_Change(i); });
        connect(s, &QPushButton::clicked, this, [this, i] { cmdScalarSubmit_Click(i); });
    }
    for (ByteFamily f : ByteFamilies) {
        const ByteFamilyInfo &info = Info(f);
        for (int i = 0; i < info.count; ++i) {
            // The tables hold four entries per family, so a family's count must not exceed four.
            auto [b, s] = row(Caption(f, i), ByteCaptionNumbers[family(f)][i], ArrayName(info.box, i),
                              ArrayName(info.button, i));
            m_boxes[family(f)][i] = b;
            m_submits[family(f)][i] = s;
            connect(b, &QLineEdit::textChanged, this, [this, f, i] { ByteBox_Change(f, i); });
            connect(s, &QPushButton::clicked, this, [this, f, i] { ByteSubmit_Click(f, i); });
        }
    }
    cmdSetSubmitAll =
        AddButton(QStringLiteral("cmdSetSubmitAll"), SettingsSite::SubmitAllCaption(INETThread::SettingsRun),
                  RowLeft, top + 60, 2400, 435);
    connect(cmdSetSubmitAll, &QPushButton::clicked, this, &LimitsPage::cmdSetSubmitAll_Click);
    SetSubmitAll(INETThread::SettingsRun, cmdSetSubmitAll);

    // The enables below the pages.
    for (int i = 0; i < ChannelEnableCount; ++i) {
        // The channel enables go in the window's first frame and the alarm enables in its second.
        // These ticks are children of the window, not of this page, though this page handles them.
        auto *c = new QCheckBox(ChannelEnableCaption(i), window->fraSettings[0]);
        c->setObjectName(ArrayName("chkCHEnab", i));
        PlaceTwips(c, 120, 270 + i * 330, 2895, 255);
        connect(c, &QCheckBox::toggled, this, [this, i] { chkCHEnab_Click(i); });
        chkCHEnab[i] = c;
    }
    for (int i = 0; i < AlarmEnableCount; ++i) {
        auto *c = new QCheckBox(AlarmEnableCaption(i), window->fraSettings[1]);
        c->setObjectName(ArrayName("chkAlarmMonEnabled", i));
        PlaceTwips(c, 120, 250 + i * 265, 2895, 255);
        connect(c, &QCheckBox::toggled, this, [this, i] { chkAlarmMonEnabled_Click(i); });
        chkAlarmMonEnabled[i] = c;
    }
    // The temperature-scale tick is placed directly on the window.
    chkTSReportinCelcius = new QCheckBox(TempScaleCaption, window);
    chkTSReportinCelcius->setObjectName(QStringLiteral("chkTSReportinCelcius"));
    PlaceTwips(chkTSReportinCelcius, 180, 8280, 3000, 255);
    connect(chkTSReportinCelcius, &QCheckBox::toggled, this, &LimitsPage::chkTSReportinCelcius_Click);
}

QLineEdit *LimitsPage::Box(ByteFamily f, int index) const
{
    return m_boxes[family(f)].at(static_cast<size_t>(index));
}

QPushButton *LimitsPage::Submit(ByteFamily f, int index) const
{
    return m_submits[family(f)].at(static_cast<size_t>(index));
}

void LimitsPage::DisplaySettings()
{
    LocationRecord *rec = Site().record();
    if (!rec)
        return;
    for (ByteFamily f : ByteFamilies)
        for (int i = 0; i < Info(f).count; ++i)
            Box(f, i)->setText(SettingChecks::ByteText(ByteField(*rec, f, i)));
    for (int i = 0; i < ScalarCount; ++i)
        txtScalar[i]->setText(SettingChecks::ScalarText(rec->Channels[i].Scalar));
    for (int i = 0; i < ChannelEnableCount; ++i)
        chkCHEnab[i]->setChecked(rec->Channels[i].MonitorEnabled);
    for (int i = 0; i < AlarmEnableCount; ++i)
        chkAlarmMonEnabled[i]->setChecked(rec->AlarmMonEnabled[i]);
    chkTSReportinCelcius->setChecked(rec->TempInCelsius);
}

// --- Limits and delays ------------------------------------------------------------------------

void LimitsPage::ByteBox_Change(ByteFamily f, int index)
{
    LocationRecord *rec = Site().record();
    if (!rec)
        return;
    // Submit's state comes from the typed text, the record's stored value, the family's bound and
    // admin rights together.
    Submit(f, index)->setEnabled(SettingChecks::ByteSubmitEnabled(
        Box(f, index)->text(), ByteField(*rec, f, index), Info(f).bound, Site().isAdmin()));
}

void LimitsPage::ByteSubmit_Click(ByteFamily f, int index)
{
    // Submit closes only on a successful send; a failed one leaves it open.
    if (SettingsSubmit::ByteField(Site(), f, index, Box(f, index)->text()))
        Submit(f, index)->setEnabled(false);
}

// --- Scalars ---------------------------------------------------------------------------------

void LimitsPage::txtScalar_Change(int index)
{
    const LocationRecord *rec = Site().record();
    if (!rec)
        return;
    cmdScalarSubmit[index]->setEnabled(SettingChecks::ScalarSubmitEnabled(
        txtScalar[index]->text(), rec->Channels[index].Scalar, Site().isAdmin()));
}

void LimitsPage::cmdScalarSubmit_Click(int index)
{
    if (SettingsSubmit::Scalar(Site(), index, txtScalar[index]->text()))
        cmdScalarSubmit[index]->setEnabled(false);
}

// --- Submit all settings ----------------------------------------------------------------------

void LimitsPage::cmdSetSubmitAll_Click()
{
    if (!Site().checkPresent())
        return;
    // Submit all closes before anything is sent.
    cmdSetSubmitAll->setEnabled(false);
    // The lambda hands AllSettings each box's current text when asked.
    const auto text = [this](ByteFamily f, int i) { return Box(f, i)->text(); };
    SettingsSubmit::AllSettings(Site(), text);
    // Every field that was sent ends with its Submit closed; a skipped field's change test has
    // closed it already.
    for (ByteFamily f : ByteFamilies)
        for (int i = 0; i < Info(f).count; ++i)
            if (SettingsSubmit::ByteRefusal(f, Box(f, i)->text()).isEmpty())
                Submit(f, i)->setEnabled(false);
}

// --- Enables ---------------------------------------------------------------------------------

void LimitsPage::chkAlarmMonEnabled_Click(int index)
{
    // A tick set while the page is being filled carries the record's own value, so it is not sent
    // back to the unit.
    if (DisplayingSettings())
        return;
    SettingsSubmit::AlarmEnable(Site(), index, chkAlarmMonEnabled[index]->isChecked());
}

void LimitsPage::chkCHEnab_Click(int index)
{
    if (DisplayingSettings())
        return;
    SettingsSubmit::ChannelEnable(Site(), index, chkCHEnab[index]->isChecked());
}

void LimitsPage::chkTSReportinCelcius_Click()
{
    if (DisplayingSettings())
        return;
    SettingsSubmit::TempScale(Site(), chkTSReportinCelcius->isChecked());
}
