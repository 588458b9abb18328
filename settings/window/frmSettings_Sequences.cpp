/*
 * The Alarms page builds its controls in twips, turns the event, three actions and three pauses
 * shown into a sequence string through AlarmSequence and back, and keeps imported sequences and
 * labels per alarm until they are sent. Form_Load fills the lists with nothing chosen;
 * DisplaySettings then chooses alarm 0, and cmbSeq_Click shows what the page holds for it. Each
 * edit compares the page with the site record to open Submit for an admin. A successful submit
 * calls sent(), which drops the held edits so HeldSequence and HeldLabel fall back to the record.
 */
#include "frmSettings_Sequences.h"

#include "AlarmSequence.h"
#include "LabelledComboBox.h"
#include "SettingChecks.h"
#include "SettingsSite.h"
#include "SettingsSubmits.h"
#include "frmSettings.h"
#include "modMain.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
// ConstructSite goes to AlarmSequence::ConstructSequence; ParseSite is handed to TrapError by
// choose() when a decoded index is out of range.
const TrapSite ConstructSite{QStringLiteral("ConstructSequence"), QStringLiteral("Form"),
                             QStringLiteral("frmSettings")};
const TrapSite ParseSite{QStringLiteral("ParseSequence"), QStringLiteral("Form"), QStringLiteral("frmSettings")};

// Places in twips.
constexpr int ListLeft = 1020;
// Lists run from 1020 to 4020, so the pause caption at 4140 sits 120 twips to their right.
constexpr int ListWidth = 3000;
constexpr int PauseCaptionLeft = 4140;
constexpr int PauseLeft = 4800;
constexpr int PauseWidth = 840;
// Step k sits at StepTop + k * StepStep: 1020, 1440 and 1860 for the three steps.
constexpr int StepTop = 1020;
constexpr int StepStep = 420;

void fill(QComboBox *list, const QStringList &texts)
{
    // Signals are blocked so that clearing and refilling does not run cmbSeq_Click, cmbEvent_Click
    // or cmbAction_Click; index -1 leaves nothing chosen.
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(texts);
    list->setCurrentIndex(-1);
}
} // namespace

SequencesPage::SequencesPage(frmSettings *window) : SettingsPage(window, 3, 5835, 3135)
{
    QLabel *alarmCaption = AddCaption(QStringLiteral("Alarm #"), 60, 60, 700);
    cmbSeq = new LabelledComboBox(this);
    cmbSeq->setObjectName(QStringLiteral("cmbSeq"));
    // The list goes 20 twips right of the fitted caption but never left of 780; a caption fitted
    // to 800 puts it at 880.
    const int seqLeft = qMax(780, 60 + FitTwips(alarmCaption->text(), 700) + 20);
    PlaceTwips(cmbSeq, seqLeft, 60, 720, 315);
    alarmCaption->setBuddy(cmbSeq);
    cmbSeq->setAccessibleName(QStringLiteral("Alarm #"));
    QLabel *labelCaption = AddCaption(QStringLiteral("Label:"), qMax(1680, seqLeft + 720 + 180), 60, 600);
    // geometry() is in pixels, so right() * 15 turns it back into twips before the 60-twip gap is
    // added.
    txtAlarmLabel =
        AddBox(QStringLiteral("txtAlarmLabel"), qMax(2280, labelCaption->geometry().right() * 15 + 60), 60,
               2160, AlarmSequence::LabelMaxLength);
    labelCaption->setBuddy(txtAlarmLabel);
    txtAlarmLabel->setAccessibleName(QStringLiteral("Alarm label"));

    auto *outline = new QFrame(this);
    outline->setObjectName(ArrayName("shOutline", 0));
    outline->setFrameShape(QFrame::Box);
    // The frame lets clicks pass to the controls it surrounds.
    outline->setAttribute(Qt::WA_TransparentForMouseEvents);
    PlaceTwips(outline, 60, 480, 5700, 1980);
    window->shOutline[0] = outline;

    const auto list = [this](const QString &name, int top) {
        auto *l = new LabelledComboBox(this);
        l->setObjectName(name);
        PlaceTwips(l, ListLeft, top, ListWidth, 315);
        return l;
    };
    AddCaption(QStringLiteral("Event:"), 180, 600, 800)
        ->setBuddy(cmbEvent = list(QStringLiteral("cmbEvent"), 600));
    cmbEvent->setAccessibleName(QStringLiteral("Event"));
    for (int k = 0; k < AlarmSequence::StepCount; ++k) {
        const int top = StepTop + k * StepStep;
        const QString step = QString::number(k + 1);
        AddCaption(QStringLiteral("Action:"), 180, top, 800)
            ->setBuddy(cmbAction[k] = list(ArrayName("cmbAction", k), top));
        cmbAction[k]->setAccessibleName(QStringLiteral("Action ") + step);
        QLabel *pause = AddCaption(QStringLiteral("Pause:"), PauseCaptionLeft, top, 600);
        txtPause[k] = AddBox(ArrayName("txtPause", k), PauseLeft, top, PauseWidth);
        pause->setBuddy(txtPause[k]);
        txtPause[k]->setAccessibleName(QStringLiteral("Pause ") + step);
        // The text is set before the connect below, so no txtPause_Change runs for it.
        txtPause[k]->setText(QStringLiteral("0"));
        // k is captured by value, so each handler knows its step.
        connect(cmbAction[k], &QComboBox::currentIndexChanged, this, [this, k] { cmbAction_Click(k); });
        connect(txtPause[k], &QLineEdit::textChanged, this, [this, k] { txtPause_Change(k); });
    }
    cmdSeqSubmitAll = AddButton(QStringLiteral("cmdSeqSubmitAll"),
                                SettingsSite::SubmitAllCaption(INETThread::SequencesRun), 60, 2580, 2400, 435);
    cmdSeqSubmit = AddButton(QStringLiteral("cmdSeqSubmit"), QStringLiteral("Submit"), 4560, 2580, 1200, 435);
    cmdSeqSubmit->setAccessibleName(QStringLiteral("Submit ") + AlarmCaption(0));
    SetSubmitAll(INETThread::SequencesRun, cmdSeqSubmitAll);

    connect(cmbSeq, &QComboBox::currentIndexChanged, this, &SequencesPage::cmbSeq_Click);
    connect(cmbSeq, &LabelledComboBox::dropDown, this, &SequencesPage::cmbSeq_DropDown);
    connect(cmbEvent, &QComboBox::currentIndexChanged, this, &SequencesPage::cmbEvent_Click);
    connect(txtAlarmLabel, &QLineEdit::textChanged, this, &SequencesPage::txtAlarmLabel_Change);
    connect(cmdSeqSubmit, &QPushButton::clicked, this, &SequencesPage::cmdSeqSubmit_Click);
    connect(cmdSeqSubmitAll, &QPushButton::clicked, this, &SequencesPage::cmdSeqSubmitAll_Click);
}

void SequencesPage::Form_Load()
{
    QStringList alarms;
    for (int n = 1; n <= AlarmCount; ++n)
        alarms << QString::number(n);
    fill(cmbSeq, alarms);
    fill(cmbEvent, AlarmSequence::SeqEvents());
    for (QComboBox *l : cmbAction)
        fill(l, AlarmSequence::SeqActions());
}

void SequencesPage::DisplaySettings()
{
    // When index 0 is already chosen, setCurrentIndex(0) would emit no change, so the handler is
    // called directly.
    if (cmbSeq->currentIndex() == 0)
        cmbSeq_Click();
    else
        cmbSeq->setCurrentIndex(0);
}

int SequencesPage::shownAlarm() const
{
    const int i = cmbSeq->currentIndex();
    // -1 after fill() (nothing chosen) or for an index past AlarmCount.
    return i >= 0 && i < AlarmCount ? i : -1;
}

// --- The sequence shown -------------------------------------------------------------------------

QString SequencesPage::ConstructSequence() const
{
    AlarmSequence::Steps steps;
    steps.event = cmbEvent->currentIndex();
    for (int k = 0; k < AlarmSequence::StepCount; ++k) {
        steps.actions[k] = cmbAction[k]->currentIndex();
        // Each pause is read with ReadNumber from the box's text.
        steps.pauses[k] = ReadNumber(txtPause[k]->text());
    }
    return AlarmSequence::ConstructSequence(steps, ConstructSite);
}

void SequencesPage::choose(QComboBox *list, int index)
{
    // -1 is let through, and it clears the choice.
    if (index < -1 || index >= list->count()) {
        TrapError(380, QStringLiteral("Invalid property value"), ParseSite.procedure, ParseSite.kind,
                  ParseSite.object, __LINE__);
        return;
    }
    list->setCurrentIndex(index);
}

void SequencesPage::ParseSequence(const QString &sequence)
{
    const std::optional<AlarmSequence::Decoded> d = AlarmSequence::ParseSequence(sequence);
    // A sequence that does not decode leaves every control as it was.
    if (!d)
        return;
    choose(cmbEvent, d->event);
    for (int k = 0; k < AlarmSequence::StepCount; ++k) {
        choose(cmbAction[k], d->actions[k]);
        txtPause[k]->setText(QString::number(d->pauses[k]));
    }
}

// --- Handlers -----------------------------------------------------------------------------------

void SequencesPage::HoldImported(const std::array<std::optional<QString>, AlarmCount> &sequences,
                                 const std::array<std::optional<QString>, AlarmCount> &labels)
{
    // Only alarms with a value replace what is held; the rest keep any earlier held edit.
    for (int i = 0; i < AlarmCount; ++i) {
        if (sequences[i])
            m_heldSequences[i] = *sequences[i];
        if (labels[i])
            m_heldLabels[i] = *labels[i];
    }
    // The alarm shown is shown again, now with the imported values.
    cmbSeq_Click();
}

QString SequencesPage::HeldSequence(int alarm) const
{
    return held(m_heldSequences, &LocationRecord::AlarmSeq, alarm);
}

QString SequencesPage::HeldLabel(int alarm) const
{
    return held(m_heldLabels, &LocationRecord::AlarmLabel, alarm);
}

QString SequencesPage::held(const std::array<std::optional<QString>, AlarmCount> &edits,
                            std::array<QString, AlarmCount> LocationRecord::*stored, int alarm) const
{
    if (alarm < 0 || alarm >= AlarmCount)
        return {};
    // A held edit wins even when it equals the record's value.
    if (edits[size_t(alarm)])
        return *edits[size_t(alarm)];
    const LocationRecord *rec = Site().record();
    return rec ? (rec->*stored)[size_t(alarm)] : QString();
}

void SequencesPage::sent(int alarm)
{
    m_heldSequences[alarm].reset();
    m_heldLabels[alarm].reset();
}

void SequencesPage::cmbSeq_Click()
{
    const int i = shownAlarm();
    const LocationRecord *rec = Site().record();
    // With no alarm chosen or no site record, the page is left unchanged.
    if (i < 0 || !rec)
        return;
    cmdSeqSubmit->setAccessibleName(QStringLiteral("Submit ") + AlarmCaption(i));
    ParseSequence(HeldSequence(i));
    txtAlarmLabel->setText(HeldLabel(i));
    // An alarm with held edits can be sent as soon as it is shown: Submit opens when what is held
    // differs from the record in its sequence or its label.
    if (m_heldSequences[i] || m_heldLabels[i])
        cmdSeqSubmit->setEnabled(Site().isAdmin() &&
                                 (HeldSequence(i) != rec->AlarmSeq[i] || HeldLabel(i) != rec->AlarmLabel[i]));
}

void SequencesPage::cmbSeq_DropDown()
{
    // The edits of the alarm shown are submitted as the list opens, before another alarm can be
    // chosen.
    if (cmdSeqSubmit->isEnabled())
        cmdSeqSubmit_Click();
}

void SequencesPage::sequenceEdited()
{
    const int i = shownAlarm();
    const LocationRecord *rec = Site().record();
    if (i < 0 || !rec)
        return;
    // Only the sequence is compared here, so a label differing from the record does not keep
    // Submit open once a sequence edit matches the record.
    cmdSeqSubmit->setEnabled(ConstructSequence() != rec->AlarmSeq[i] && Site().isAdmin());
}

void SequencesPage::cmbEvent_Click()
{
    sequenceEdited();
}

void SequencesPage::cmbAction_Click(int)
{
    sequenceEdited();
}

void SequencesPage::txtPause_Change(int index)
{
    // Without a site, neither the check nor the clamp runs.
    if (!Site().present())
        return;
    sequenceEdited();
    if (ReadNumber(txtPause[index]->text()) > AlarmSequence::MaxPause)
        txtPause[index]->setText(QString::number(AlarmSequence::MaxPause));
}

void SequencesPage::txtAlarmLabel_Change()
{
    const int i = shownAlarm();
    const LocationRecord *rec = Site().record();
    if (i < 0 || !rec)
        return;
    // Only the label is compared here; the sequence's difference is not consulted.
    cmdSeqSubmit->setEnabled(txtAlarmLabel->text() != rec->AlarmLabel[i] && Site().isAdmin());
}

void SequencesPage::cmdSeqSubmit_Click()
{
    const int i = shownAlarm();
    if (i < 0)
        return;
    // On success the held edits are dropped and Submit closes; on failure both stay, so the alarm
    // can be sent again.
    if (SettingsSubmit::Alarm(Site(), i, ConstructSequence(), txtAlarmLabel->text())) {
        sent(i);
        cmdSeqSubmit->setEnabled(false);
    }
}

void SequencesPage::cmdSeqSubmitAll_Click()
{
    if (!Site().checkPresent())
        return;
    cmdSeqSubmitAll->setEnabled(false);
    // The alarm shown goes as the page shows it, not as held.
    const QString sequence = ConstructSequence();
    const QString label = txtAlarmLabel->text();
    const int shown = shownAlarm();
    // Every other alarm goes as the page holds it: a sequence and label read from a file, else
    // the record's.
    std::array<bool, AlarmCount> refused{};
    // Refusals are worked out before sending, so that afterwards held edits are dropped only for
    // alarms that were not refused.
    for (int i = 0; i < AlarmCount; ++i)
        refused[i] = i == shown ? !SettingsSubmit::AlarmRefusal(sequence, label).isEmpty()
                                : !SettingsSubmit::AlarmRefusal(HeldSequence(i), HeldLabel(i)).isEmpty();
    SettingsSubmit::AllSequences(Site(), shown, sequence, label, [this](int alarm) {
        return std::pair{HeldSequence(alarm), HeldLabel(alarm)};
    });
    // When the site went away during the send, nothing is marked sent.
    if (!Site().present())
        return;
    for (int i = 0; i < AlarmCount; ++i)
        if (!refused[i])
            sent(i);
    // The alarm shown was sent from the page unless it was refused.
    if (shown >= 0 && !refused[shown])
        cmdSeqSubmit->setEnabled(false);
}
