/*
 * Builds one row per label of every label family, keeping each box and Submit in tables indexed by
 * family and position, plus a Submit all button. Typing sets each Submit from the label check
 * against the record's value and admin rights. Leaving a box, a single Submit and Submit all each
 * strip quotes first, so the box shows what is sent. DisplaySettings refills every box from the
 * record, which re-runs each change test.
 */
#include "frmSettings_Labels.h"

#include "SettingChecks.h"
#include "SettingsSite.h"
#include "SettingsSubmits.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr SettingsPage::RowLayout Layout{2100, 2220, 2040, 4380};

// The family's enum value is the outer index of the box and button tables. Each family has six
// slots there, so a family's count must not exceed six.
int family(LabelFamily f)
{
    return static_cast<int>(f);
}
} // namespace

LabelsPage::LabelsPage(frmSettings *window) : SettingsPage(window, 1, 5835, 8355)
{
    int top = 60;
    for (LabelFamily f : LabelFamilies) {
        const LabelFamilyInfo &info = Info(f);
        for (int i = 0; i < info.count; ++i) {
            const auto [b, s] = AddRow(Layout, top, Caption(f, i), ArrayName(info.box, i),
                                       ArrayName(info.button, i), info.maxLength);
            // The page filters the box's events so that losing focus can strip its quotes.
            b->installEventFilter(this);
            m_boxes[family(f)][i] = b;
            m_submits[family(f)][i] = s;
            connect(b, &QLineEdit::textChanged, this, [this, f, i] { txtLbl_Change(f, i); });
            connect(s, &QPushButton::clicked, this, [this, f, i] { cmdLblSubmit_Click(f, i); });
            // Rows continue down across families, so all labels stack in one column and Submit all
            // goes below the last one.
            top += RowStep;
        }
    }
    cmdLblSubmitAll =
        AddButton(QStringLiteral("cmdLblSubmitAll"), SettingsSite::SubmitAllCaption(INETThread::LabelsRun),
                  RowLeft, top + 20, 2400, 435);
    connect(cmdLblSubmitAll, &QPushButton::clicked, this, &LabelsPage::cmdLblSubmitAll_Click);
    SetSubmitAll(INETThread::LabelsRun, cmdLblSubmitAll);
}

QLineEdit *LabelsPage::Box(LabelFamily f, int index) const
{
    return m_boxes[family(f)].at(static_cast<size_t>(index));
}

QPushButton *LabelsPage::Submit(LabelFamily f, int index) const
{
    return m_submits[family(f)].at(static_cast<size_t>(index));
}

bool LabelsPage::eventFilter(QObject *watched, QEvent *event)
{
    // Every box is searched for the watched one. The event is always passed on to the base filter,
    // so focus handling is never swallowed.
    if (event->type() == QEvent::FocusOut)
        for (LabelFamily f : LabelFamilies)
            for (int i = 0; i < Info(f).count; ++i)
                if (Box(f, i) == watched)
                    txtLbl_Validate(f, i);
    return SettingsPage::eventFilter(watched, event);
}

void LabelsPage::DisplaySettings()
{
    LocationRecord *rec = Site().record();
    if (!rec)
        return;
    for (LabelFamily f : LabelFamilies)
        for (int i = 0; i < Info(f).count; ++i)
            Box(f, i)->setText(LabelField(*rec, f, i));
}

void LabelsPage::txtLbl_Change(LabelFamily f, int index)
{
    LocationRecord *rec = Site().record();
    if (!rec)
        return;
    QLineEdit *box = Box(f, index);
    box->setToolTip(SettingChecks::HasRefusedCharacter(box->text()) ? SettingChecks::RefusedCharactersHint
                                                                    : QString());
    Submit(f, index)->setEnabled(
        SettingChecks::LabelSubmitEnabled(box->text(), LabelField(*rec, f, index), Site().isAdmin()));
}

void LabelsPage::txtLbl_Validate(LabelFamily f, int index)
{
    QLineEdit *box = Box(f, index);
    // When anything was stripped, setting the text fires txtLbl_Change, so Submit is reworked for
    // the stripped value.
    box->setText(SettingChecks::StripQuotes(box->text()));
}

void LabelsPage::cmdLblSubmit_Click(LabelFamily f, int index)
{
    // The box shows what is sent: without quotes.
    txtLbl_Validate(f, index);
    if (SettingsSubmit::Label(Site(), f, index, Box(f, index)->text()))
        Submit(f, index)->setEnabled(false);
}

void LabelsPage::cmdLblSubmitAll_Click()
{
    if (!Site().checkPresent())
        return;
    // Submit all closes before anything is sent.
    cmdLblSubmitAll->setEnabled(false);
    for (LabelFamily f : LabelFamilies)
        for (int i = 0; i < Info(f).count; ++i)
            txtLbl_Validate(f, i);
    // The lambda hands AllLabels each box's current text on demand, after the stripping above.
    SettingsSubmit::AllLabels(Site(), [this](LabelFamily f, int i) { return Box(f, i)->text(); });
    // The fields that were sent end with their Submit closed; a skipped one keeps its state.
    for (LabelFamily f : LabelFamilies)
        for (int i = 0; i < Info(f).count; ++i)
            if (SettingsSubmit::LabelRefusal(Box(f, i)->text()).isEmpty())
                Submit(f, i)->setEnabled(false);
}
