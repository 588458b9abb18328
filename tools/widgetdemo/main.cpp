// Shows the monitor window's widgets (gauges, LEDs, relay panels, alarm-state panels) in several
// states. With "--screenshot FILE" it saves a picture of its window after 750 ms and ends.
#include "AlarmStates.h"
#include "Channel.h"
#include "LED.h"
#include "RelayBox.h"
#include "WinColor.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace {

// Both sides go through Twips::toPixels, so the widget sizes below are written in the same units
// as w and h and become pixels only here.
QSize twipsSize(int w, int h)
{
    return QSize(Twips::toPixels(w), Twips::toPixels(h));
}

// Builds one gauge at the common fixed size and fills its caption, raw value, value text and unit;
// callers then set alarm and scale properties on the returned pointer, which the parent owns.
Channel *gauge(QWidget *parent, const QString &caption, quint8 value, const QString &valueText,
               const QString &unit)
{
    auto *ch = new Channel(parent);
    ch->setFixedSize(twipsSize(3015, 3390));
    ch->MeterCaption(caption);
    ch->MeterValue(value);
    ch->MeterValueLabel(valueText);
    ch->MeterUnitLabel(unit);
    return ch;
}

// Centred caption placed under a widget in the grid, naming the state that widget shows.
QLabel *note(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return l;
}

// Row 0 holds seven gauges, one per column, and row 1 the note for each; the pairs list keeps each
// gauge with its note so both land in the same column i.
void addGauges(QWidget *window, QGridLayout *grid)
{
    auto *g1 = gauge(window, QStringLiteral("Voltage"), 128, QStringLiteral("2.5"), QStringLiteral("V"));
    auto *g2 = gauge(window, QStringLiteral("Current"), 245, QStringLiteral("4.8"), QStringLiteral("A"));
    g2->UpperState(true);
    g2->ActiveAlarm(2);
    auto *g3 = gauge(window, QStringLiteral("Temp"), 15, QStringLiteral("3.0"), QStringLiteral("C"));
    g3->LowerState(true);
    g3->ActiveAlarm(1);
    g3->FlashLower(false);
    auto *g4 = gauge(window, QStringLiteral("Level"), 60, QStringLiteral("-40"), QStringLiteral("dB"));
    g4->Enabled(false);
    auto *g5 = gauge(window, QStringLiteral("Scale 0-120"), 100, QStringLiteral("100"), QStringLiteral("%"));
    g5->MeterMAX(120);
    g5->MeterLower(30);
    g5->MeterUpper(90);
    g5->MeterMAXLabel(QStringLiteral("120"));
    g5->MeterMINLabel(QStringLiteral("0"));
    auto *g6 = gauge(window, QStringLiteral("Bad scale"), 40, QStringLiteral("0.0"), QStringLiteral("N/A"));
    // MeterMIN and MeterMAX both 10 give the zero-width scale that the note calls invalid.
    g6->MeterMIN(10);
    g6->MeterMAX(10);
    // g7 is made without gauge(), so it keeps 140 by 150 pixels and no value text or unit, showing
    // the drawing at a small size.
    auto *g7 = new Channel(window);
    g7->setFixedSize(140, 150);
    g7->MeterCaption(QStringLiteral("Small"));
    g7->MeterValue(0);
    const QList<QPair<Channel *, QString>> gauges = {{g1, QStringLiteral("value 128")},
                                                     {g2, QStringLiteral("upper alarm, flashing")},
                                                     {g3, QStringLiteral("lower alarm, no flash")},
                                                     {g4, QStringLiteral("disabled")},
                                                     {g5, QStringLiteral("0-120, limits 30/90")},
                                                     {g6, QStringLiteral("invalid scale")},
                                                     {g7, QStringLiteral("small, value 0")}};
    for (int i = 0; i < gauges.size(); ++i) {
        grid->addWidget(gauges[i].first, 0, i, Qt::AlignHCenter | Qt::AlignBottom);
        grid->addWidget(note(window, gauges[i].second), 1, i);
    }
}

// A gauge whose needle sweeps the scale, to watch the drawing live.
void addSweep(QWidget *window, QGridLayout *grid, bool live)
{
    auto *sweep = gauge(window, QStringLiteral("Sweep"), 0, QStringLiteral("0"), QStringLiteral("raw"));
    // Spans rows 2 and 3 of column 0, under the first gauge.
    grid->addWidget(sweep, 2, 0, 2, 1, Qt::AlignHCenter | Qt::AlignTop);
    auto *sweeper = new QTimer(window);
    // raw steps by 3 modulo 256: 0, 3, … 255, then 258 % 256 = 2, so the next lap runs 2, 5, … 254
    // and the third 1, 4, … 253 before 0 returns. At 80 ms a tick, one lap of about 86 ticks takes
    // just under 7 seconds. With sweep as the context, the connection goes away with the gauge.
    QObject::connect(sweeper, &QTimer::timeout, sweep, [sweep, raw = 0]() mutable {
        raw = (raw + 3) % 256;
        sweep->MeterValue(quint8(raw));
        sweep->MeterValueLabel(QString::number(raw));
    });
    // Without live, as in screenshot mode, the timer never starts and the gauge stays at raw 0, so
    // the saved picture is the same each run.
    if (live)
        sweeper->start(80);
}

void addLeds(QWidget *window, QGridLayout *grid)
{
    // All five LEDs share this size except l5, and they are stacked in one column widget spanning
    // rows 2-3 and columns 1-2.
    const QSize ledSize = twipsSize(3000, 600);
    auto *l1 = new LED(window);
    l1->setFixedSize(ledSize);
    l1->Caption(QStringLiteral("Input 1 on"));
    l1->State(true);
    auto *l2 = new LED(window);
    l2->setFixedSize(ledSize);
    l2->Caption(QStringLiteral("Input 2 off"));
    auto *l3 = new LED(window);
    l3->setFixedSize(ledSize);
    l3->Caption(QStringLiteral("Disabled, on"));
    l3->State(true);
    l3->Enabled(false);
    auto *l4 = new LED(window);
    l4->setFixedSize(ledSize);
    l4->Caption(QStringLiteral("Red scheme"));
    l4->SchemeColor(3);
    l4->LEDONColor(1);
    l4->State(true);
    auto *l5 = new LED(window);
    l5->setFixedSize(twipsSize(3495, 900));
    l5->Caption(QStringLiteral("Large"));
    l5->LEDONColor(5);
    l5->State(true);
    auto *leds = new QWidget(window);
    auto *ledBox = new QVBoxLayout(leds);
    for (LED *l : {l1, l2, l3, l4, l5})
        ledBox->addWidget(l);
    grid->addWidget(leds, 2, 1, 2, 2, Qt::AlignTop | Qt::AlignHCenter);
}

// Relay panels: one enabled with some relays on and one locked, one disabled.
void addRelays(QWidget *window, QGridLayout *grid)
{
    auto *r1 = new RelayBox(window);
    r1->setFixedSize(twipsSize(3045, 3600));
    // i != 4 leaves index 4 disabled; the note counts rows from 1, so that is its "row 5", and
    // index 2, locked below, is "row 3".
    for (int i = 0; i < RelayBox::RowCount; ++i)
        r1->ButtonEnabled(i, i != 4);
    r1->ButtonCaption(0, QStringLiteral("Pump"));
    r1->ButtonState(0, true);
    r1->ButtonState(3, true);
    r1->LockState(2, true);
    auto *r2 = new RelayBox(window);
    r2->setFixedSize(twipsSize(3045, 3600));
    for (int i = 0; i < RelayBox::RowCount; ++i)
        r2->ButtonEnabled(i, true);
    r2->ButtonState(1, true);
    // r2 enables every row and turns one on before the whole box is disabled, so the disabled look
    // is drawn over live content.
    r2->Enabled(false);
    grid->addWidget(r1, 2, 3, Qt::AlignHCenter);
    grid->addWidget(note(window, QStringLiteral("row 3 locked, row 5 closed")), 3, 3);
    grid->addWidget(r2, 2, 4, Qt::AlignHCenter);
    grid->addWidget(note(window, QStringLiteral("disabled")), 3, 4);

    // The left relay panel behaves as if a unit answered: a latch click toggles the relay after
    // 300 ms, a lock request is carried out after a second (until then the box shows the old lock).
    auto *events = new QLabel(QStringLiteral("Click a relay of the left panel."), window);
    // Row 4 spans all seven columns, giving the event text the window's full width.
    grid->addWidget(events, 4, 0, 1, 7);
    QObject::connect(r1, &RelayBox::LeftClickLatch, [events, r1](qint16 row) {
        events->setText(QStringLiteral("LeftClickLatch(%1)").arg(row));
        // The new state is read from rowState when the timer fires, not at the click, so two
        // clicks within 300 ms each toggle from whatever is shown then. With r1 as the timer's
        // context, the call is dropped if the box is destroyed first.
        QTimer::singleShot(300, r1, [r1, row] { r1->ButtonState(row, !r1->rowState(row)); });
    });
    QObject::connect(r1, &RelayBox::LeftClickMom, [events](qint16 row) {
        // Appends instead of replacing, so a momentary click that follows a latch click shows both
        // signals in order.
        events->setText(events->text() + QStringLiteral(", LeftClickMom(%1)").arg(row));
    });
    QObject::connect(r1, &RelayBox::SetLockState, [events, r1](qint16 row, bool state) {
        events->setText(QStringLiteral("SetLockState(%1, %2): the unit applies it in a second")
                            .arg(row)
                            .arg(state ? QStringLiteral("true") : QStringLiteral("false")));
        // Until this fires the box still shows the old lock state.
        QTimer::singleShot(1000, r1, [r1, row, state] { r1->LockState(row, state); });
    });
}

void addAlarmStates(QWidget *window, QGridLayout *grid)
{
    auto *a1 = new AlarmStates(window);
    a1->setFixedSize(twipsSize(2205, 2415));
    // Alarms 0-4 are enabled here, which the note shows as 1-5; a2 below enables only index 1.
    for (int i = 0; i < 5; ++i)
        a1->AlarmEnabled(i, true);
    a1->AlarmCaption(0, QStringLiteral("Door"));
    a1->AlarmState(0, true);
    a1->AlarmState(3, true);
    auto *a2 = new AlarmStates(window);
    a2->setFixedSize(twipsSize(2205, 2415));
    a2->AlarmEnabled(1, true);
    a2->AlarmState(1, true);
    a2->Enabled(false);
    grid->addWidget(a1, 2, 5, Qt::AlignHCenter);
    grid->addWidget(note(window, QStringLiteral("alarms 1-5 programmed")), 3, 5);
    grid->addWidget(a2, 2, 6, Qt::AlignHCenter);
    grid->addWidget(note(window, QStringLiteral("disabled")), 3, 6);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption shot(QStringLiteral("screenshot"), QStringLiteral("Save a picture of the window."),
                            QStringLiteral("file"));
    parser.addOption(shot);
    parser.process(app);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Monitor widgets"));
    QPalette pal = window.palette();
    // The window is filled with WinColor::FormBack; autofill makes Qt paint that colour behind the
    // child widgets.
    pal.setColor(QPalette::Window, WinColor::toQColor(WinColor::FormBack));
    window.setPalette(pal);
    window.setAutoFillBackground(true);
    auto *grid = new QGridLayout(&window);
    grid->setSpacing(8);

    addGauges(&window, grid);
    // The sweep runs live only when no screenshot is asked for.
    addSweep(&window, grid, !parser.isSet(shot));
    addLeds(&window, grid);
    addRelays(&window, grid);
    addAlarmStates(&window, grid);

    window.show();

    if (parser.isSet(shot)) {
        const QString file = parser.value(shot);
        // After the first flash tick, so the flashing gauge shows its red phase.
        QTimer::singleShot(750, &window, [&] {
            // grab renders the window into a pixmap, and save picks the format from the file
            // name's suffix; a failed save ends the program with code 1 instead of 0.
            const bool saved = window.grab().save(file);
            app.exit(saved ? 0 : 1);
        });
    }
    // exec returns the code passed to app.exit, or 0 when the window is closed normally.
    return app.exec();
}
