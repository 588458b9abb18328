/*
 * Builds the time editor panel and converts between a cell's time window text and its controls.
 * The constructor places three option buttons and four two-character boxes in twips, and sizes the
 * colon and dash labels to their text, so a wider sign moves every box after it to the right. fill
 * sets the option and the boxes from a cell's text through TimeWindow. chosenWindow brings each
 * box to its two-digit form and builds the text back through MasterList. The event filter,
 * installed on the panel and each of its controls, turns Esc into a hide and escaped(), turns
 * Enter in a box into done(), selects a box's text on focus and normalises the box when it loses
 * focus.
 */
#include "EmailTimeEditor.h"

#include "EmailListControls.h"
#include "FormHelpers.h"
#include "MasterList.h"
#include "TimeWindow.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace EmailListControls;

EmailTimeEditor::EmailTimeEditor(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("picTime"));
    setAccessibleName(QStringLiteral("Time window"));
    // The filter on the panel itself catches Esc while the panel, not one of its controls, has the
    // keyboard.
    installEventFilter(this);
    setProperty("pictureBox", true);
    setFrameShape(QFrame::Box);
    resize(tw(2200), tw(1500));
    static const char *const options[3] = {"Always", "Specified Time", "Never"};
    static const int optionTops[3] = {45, 300, 900};
    for (int i = 0; i < 3; ++i) {
        optTime[i] = new QRadioButton(QLatin1String(options[i]), this);
        optTime[i]->setObjectName(ArrayName("optTime", i));
        PlaceTwips(optTime[i], 60, optionTops[i], 2040, 255);
        optTime[i]->installEventFilter(this);
        connect(optTime[i], &QRadioButton::clicked, this, [this, i] { optTime_Click(i); });
    }
    // One line: start hour ":" start minute "-" end hour ":" end minute, each sign as wide as it
    // needs (60 and 120 twips in the design); the design places are in the comments.
    static const char *const designTexts[4] = {"8", "00", "16", "00"};
    const int colon = FitTwips(this, QStringLiteral(":"), 60);
    const int dash = FitTwips(this, QStringLiteral("-"), 120);
    // These places depend on the measured sign widths, not only on the design: at the design
    // widths of 60 and 120 the chain gives 465, 525, 900, 1065, 1410 and 1470.
    const int colon0 = 120 + 345;      // 465
    const int mm0 = colon0 + colon;    // 525
    // Each box is 345 wide, and a 30-twip gap comes before the dash.
    const int dash0 = mm0 + 345 + 30;  // 900
    const int hh1 = dash0 + dash + 45; // 1065
    const int colon1 = hh1 + 345;      // 1410
    const int mm1 = colon1 + colon;    // 1470
    const int lefts[4] = {120, mm0, hh1, mm1};
    for (int i = 0; i < 4; ++i) {
        // i 0 and 1 are the start boxes and 2 and 3 the end boxes; even i is an hour box. The
        // reference lets the new box land directly in txtHH or txtMM.
        const int end = i / 2;
        QLineEdit *&b = i % 2 == 0 ? txtHH[end] : txtMM[end];
        b = new QLineEdit(QLatin1String(designTexts[i]), this);
        b->setObjectName(ArrayName(i % 2 == 0 ? "txtHH" : "txtMM", end));
        b->setMaxLength(2);
        PlaceTwips(b, lefts[i], 570, 345, 285);
        b->installEventFilter(this);
    }
    txtHH[0]->setAccessibleName(QStringLiteral("Start hour"));
    txtMM[0]->setAccessibleName(QStringLiteral("Start minute"));
    txtHH[1]->setAccessibleName(QStringLiteral("End hour"));
    txtMM[1]->setAccessibleName(QStringLiteral("End minute"));
    label(this, QStringLiteral(":"), colon0, 585, colon);
    label(this, QStringLiteral("-"), dash0, 585, dash);
    label(this, QStringLiteral(":"), colon1, 585, colon);
    cmdTimeDone = button(this, QStringLiteral("cmdTimeDone"), QStringLiteral("Done"), 1380, 1140, 720, 300);
    cmdTimeDone->setAccessibleName(QStringLiteral("Done, set the time window"));
    cmdTimeDone->installEventFilter(this);
    connect(cmdTimeDone, &QPushButton::clicked, this, &EmailTimeEditor::done);
    hide();
}

// The boxes change only for a specified window; for Always or Never they keep the text they last
// had.
QRadioButton *EmailTimeEditor::fill(const QString &window)
{
    const TimeWindow::Kind kind = TimeWindow::EditorKind(window);
    if (kind == TimeWindow::Kind::Specified) {
        const TimeWindow::Times t = TimeWindow::EditorTimes(window);
        txtHH[0]->setText(t.startHH);
        txtMM[0]->setText(t.startMM);
        txtHH[1]->setText(t.endHH);
        txtMM[1]->setText(t.endMM);
    }
    const int option = kind == TimeWindow::Kind::Always ? 0 : kind == TimeWindow::Kind::Specified ? 1 : 2;
    optTime[option]->setChecked(true);
    // setChecked does not emit clicked, so the boxes are enabled or disabled here by hand.
    optTime_Click(option);
    return optTime[option];
}

// No option is checked until fill has run once, and in that case this returns none.
std::optional<QString> EmailTimeEditor::chosenWindow()
{
    int chosen = -1;
    for (int i = 0; i < 3; ++i)
        if (optTime[i]->isChecked())
            chosen = i;
    if (chosen < 0)
        return std::nullopt;
    // All four boxes take their two-digit form, also the one Enter was pressed in.
    for (QLineEdit *b : boxes())
        normaliseTimeBox(b);
    // The boxes are passed for every kind, not only for Specified Time.
    static const TimeWindow::Kind kinds[3] = {TimeWindow::Kind::Always, TimeWindow::Kind::Specified,
                                              TimeWindow::Kind::Never};
    return MasterList::EditorWindow(kinds[chosen],
                                    {txtHH[0]->text(), txtMM[0]->text(), txtHH[1]->text(), txtMM[1]->text()});
}

void EmailTimeEditor::optTime_Click(int index)
{
    for (QLineEdit *b : boxes())
        b->setEnabled(index == 1);
}

void EmailTimeEditor::normaliseTimeBox(QLineEdit *b)
{
    // The second argument tells MasterList whether the box holds an hour or a minute.
    b->setText(MasterList::NormaliseTimeBox(b->text(), b == txtHH[0] || b == txtHH[1]));
}

bool EmailTimeEditor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Esc is checked before the QLineEdit cast, so it also closes the editor from the option
    // buttons, the Done button and the panel.
    if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        hide();
        emit escaped();
        return true;
    }
    auto *timeBox = qobject_cast<QLineEdit *>(watched);
    if (!timeBox)
        return QFrame::eventFilter(watched, event);
    if (type == QEvent::FocusIn && !timeBox->text().isEmpty()) {
        // The select is queued to the event loop so that it runs after the focus change has
        // finished; an empty box is left as it is.
        QTimer::singleShot(0, timeBox, &QLineEdit::selectAll);
    } else if (type == QEvent::FocusOut) {
        normaliseTimeBox(timeBox);
    } else if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // done() is emitted, but the key is not consumed, so the box still receives it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            emit done();
    }
    return QFrame::eventFilter(watched, event);
}
