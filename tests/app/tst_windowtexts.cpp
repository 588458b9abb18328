// The program's windows besides the settings window hold their texts whole, in the program's font:
// the master e-mail list with its mail options and SMS frames, Options, the site panel in both its
// modes and the uninstall window; the monitor window for a unit whose names are as long as the unit
// takes them, its buttons and everything its gauges, lamps and alarm lights draw. The main window's
// lists have columns the operator sizes: a text cut short there shows whole in its tooltip, and a
// text that fits leaves the list's own tooltip.
#include "../ui/LayoutCheck.h"
#include "AlarmStates.h"
#include "AppTestSupport.h"
#include "Channel.h"
#include "EmailSettings.h"
#include "FormHelpers.h"
#include "LED.h"
#include "MeterWindowState.h"
#include "RelayBox.h"
#include "frmEmailList.h"
#include "frmOptions.h"
#include "frmUninstall.h"
#include "modGdiDrawing.h"
#include "modRender.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPushButton>
#include <QToolTip>

#include <memory>

using namespace LayoutCheck;

namespace {

const QString Key = QStringLiteral("10.0.0.5:80");

// A record with every name as long as the unit takes it (16 characters, relays and alarm labels
// 14, unit texts 8), in words as an operator gives them.
void fillLongNames(LocationRecord &rec)
{
    rec.UnitName = QStringLiteral("North Pump House");
    const QStringList channels{"Flood Sensor Pit", "Generator Output", "Room Temperature",
                               "Background Noise"};
    const QStringList units{"Volts", "Percent", "C", "dB"};
    for (int i = 0; i < 4; ++i) {
        ChannelInfo &c = rec.Channels[i];
        c.Name = channels[i];
        c.Units = units[i];
        c.MonitorEnabled = true;
        c.RawValue = quint8(60 * i + 20);
        c.ScaledValue = -1234.5f;
        c.ValueFormat = QStringLiteral("0.00");
        c.ScaleMin = -1000.0f;
        c.ScaleMax = 9999.0f;
        rec.LowerAlarm[i].Name = QStringLiteral("Below the Limit");
        rec.UpperAlarm[i].Name = QStringLiteral("Above the Limit");
    }
    const QStringList relays{"Generator Stop", "Exhaust Fan 2",  "Sump Pump Main",
                             "Yard Floodlamp", "Alarm Siren On", "Heater Boost"};
    for (int i = 0; i < 6; ++i)
        rec.Relay[i].Name = relays[i];
    rec.CustomLED[0] = {QStringLiteral("Service Required"), true};
    rec.CustomLED[1] = {QStringLiteral("Maintenance Done"), false};
    rec.ExtInput[0] = {QStringLiteral("Door Contact Set"), true};
    rec.ExtInput[1] = {QStringLiteral("Mains Power Lost"), false};
    const QStringList alarms{"Mains Failure",  "High Water Lvl", "Low Battery V",
                             "Door Forced Op", "Smoke Detected", "Gen Not Start",
                             "Tank Overflow",  "Pump Overload",  "Intruder Zone"};
    for (int k = 0; k < 9; ++k) {
        rec.AlarmLabel[k] = alarms[k];
        rec.AlarmSeq[k] = QStringLiteral("AEAf@@@@@@@");
    }
    rec.AlarmStateBits = 5;
}

// What a widget of the monitor window draws, recorded while it draws itself once more.
QList<DrawRecorder::Item> drawnTexts(QWidget *widget)
{
    DrawRecorder rec;
    QResizeEvent again(widget->size(), widget->size());
    QCoreApplication::sendEvent(widget, &again);
    widget->grab();
    return rec.texts();
}

// The texts a widget draws beyond the inside of its rounded panel (3 pixels of rim on each side).
QStringList textsOutside(QWidget *widget)
{
    QStringList out;
    const QRectF inside = QRectF(widget->rect()).adjusted(3, 0, -3, 0);
    for (const DrawRecorder::Item &t : drawnTexts(widget)) {
        const QRectF box =
            TextOutBox(t.text, t.p1.x(), t.p1.y(), t.height, t.weight, QStringLiteral("Arial"), t.alignment);
        if (box.left() < inside.left() || box.right() > inside.right() || box.bottom() > inside.bottom())
            out << QStringLiteral("%1 \"%2\": %3..%4 of %5")
                       .arg(widget->objectName(), t.text)
                       .arg(box.left())
                       .arg(box.right())
                       .arg(widget->width());
    }
    return out;
}

// The tooltip that shows when the mouse rests on the cell (empty when none shows).
QString shownToolTip(QAbstractItemView *view, const QModelIndex &index)
{
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("<the tooltip before stays>");
    const QPoint at = view->visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

class tst_WindowTexts : public QObject
{
    Q_OBJECT
    MainFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;

    static QStringList layoutFaults(const QWidget *w) { return clippedTexts(w) + overFrames(w); }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        InstallProgramWindows();
        factory.install();
        boxes.install();
    }
    void cleanupTestCase() { MessageBoxRecorder::uninstall(); }
    void init()
    {
        fx.setUp();
        Options().setEmailSettings(DefaultEmailSettings());
        fx.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.main));
    }
    void cleanup()
    {
        if (frmEmailList *w = frmEmailList::Current())
            w->close();
        fx.tearDown();
    }

    // Each window as the operator opens it: the master e-mail list with both its frames shown in
    // turn, Options, the site panel for a new site and for the current one, the uninstall window.
    void windowHoldsItsTexts_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *w : {"master e-mail list", "Options", "site panel, adding", "site panel, updating",
                              "uninstall window"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void windowHoldsItsTexts()
    {
        QFETCH(QString, window);
        QStringList faults;
        QTemporaryDir dir;
        std::unique_ptr<QWidget> own;
        if (window == QLatin1String("master e-mail list")) {
            frmEmailList *w = frmEmailList::Open();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            // The row of buttons at the bottom, none over the next, at the size the window opens with.
            const QList<QPushButton *> row{w->cmdEmailOpt, w->cmdSMSEmail, w->cmdEmailTest,
                                           w->cmdEmailsUpdate, w->cmdExit};
            for (int i = 1; i < row.size(); ++i)
                if (row[i - 1]->geometry().right() >= row[i]->x())
                    faults << row[i - 1]->objectName() + QStringLiteral(" over ") + row[i]->objectName();
            w->cmdEmailOpt->click();
            faults << layoutFaults(w);
            w->findChild<QPushButton *>(QStringLiteral("cmdDone"))->click();
            w->cmdSMSEmail->click();
            faults << layoutFaults(w);
        } else if (window.startsWith(QLatin1String("site panel"))) {
            if (window.endsWith(QLatin1String("updating"))) {
                CreateLocation(QStringLiteral("10.0.0.5"), QStringLiteral("80"), QStringLiteral("pw"));
                fx.main->lstDisplay->setCurrentIndex(fx.item(0));
                fx.main->SetSelItem(fx.row(0));
                fx.main->mnuUpdate_Click();
            } else {
                fx.main->mnuAdd_Click();
            }
            QVERIFY(fx.main->sitePanel()->picLocation->isVisible());
            faults << layoutFaults(fx.main->sitePanel()->picLocation);
        } else {
            if (window == QLatin1String("Options"))
                own = std::make_unique<frmOptions>(fx.main);
            else
                own = std::make_unique<frmUninstallOpt>(dir.filePath(QStringLiteral("program")),
                                                        dir.filePath(QStringLiteral("program/data")));
            own->show();
            QVERIFY(QTest::qWaitForWindowExposed(own.get()));
            faults << layoutFaults(own.get());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The monitor window at the size it loads with, and narrower, as an operator may size it.
    void monitorWindow_data()
    {
        QTest::addColumn<QRect>("outerTwips");
        QTest::newRow("as loaded") << QRect(0, 0, 11050, 4300);
        QTest::newRow("narrow") << QRect(0, 0, 8250, 4300);
    }
    void monitorWindow()
    {
        QFETCH(QRect, outerTwips);
        SiteState *site = MeterAt(0);
        site->setHostPortIDx(Key);
        AddSiteLine(site, Key);
        site->setConnected(true);
        site->setAccLevel(3);
        fillLongNames(*LocationAt(0));
        MeterWindowState::of(site)->setStoredRectTwips(outerTwips);
        UpdateData(site, true);
        frmMeter *w = ShowMeterWindow(site);
        QVERIFY(w && QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->CH(0)->meterCaption(), QStringLiteral("Flood Sensor Pit"));

        QStringList faults = layoutFaults(w);
        QList<QWidget *> drawing{w->AlarmStates()};
        for (int i = 0; i < 4; ++i)
            drawing << w->CH(i);
        for (int i = 0; i < 2; ++i)
            drawing << w->ledCust(i) << w->ledExt(i);
        for (QWidget *d : drawing)
            faults << textsOutside(d);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void mainListsShowCutTextsWhole()
    {
        CreateLocation(QStringLiteral("10.0.0.5"), QStringLiteral("80"), QString());
        const QString status = QStringLiteral("Invalid data received, disconnected.");
        SetLineStatus(fx.row(0), status);
        QTreeView *list = fx.main->lstDisplay;
        const QModelIndex cell = fx.item(0).index.siblingAtColumn(SiteListModel::StatusColumn);
        QCOMPARE(cell.data().toString(), status);
        list->setColumnWidth(SiteListModel::StatusColumn, 120);
        QCOMPARE(shownToolTip(list, cell), status);
        list->resizeColumnToContents(SiteListModel::StatusColumn);
        QCOMPARE(shownToolTip(list, cell), QString()); // whole in its cell: no tooltip

        QTreeWidget *log = fx.main->lstLog;
        fx.main->resize(900, 500); // room for the message column beside the time and the source
        const QString longMessage =
            QStringLiteral("The workspace file \"/home/operator/sites/north.qvw\" holds "
                           "3 record(s) of kinds this program does not know; they "
                           "were skipped and will not be saved again.");
        PrintMsg(QStringLiteral("ERROR"), longMessage);
        PrintMsg(QStringLiteral("unit"), QStringLiteral("Logged in"));
        const int msg = GetColumnIndex(log, QStringLiteral("msg"));
        const int rows = log->topLevelItemCount();
        QCOMPARE(shownToolTip(log, log->model()->index(rows - 2, msg)), longMessage);
        QCOMPARE(shownToolTip(log, log->model()->index(rows - 1, msg)), log->toolTip());
    }
};

QARN_TEST_MAIN(tst_WindowTexts)
#include "tst_windowtexts.moc"
