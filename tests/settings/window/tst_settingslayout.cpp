// The settings window's layout in the program's font: every caption, check box, button, frame
// title, list of choices and list column holds its whole text, the controls inside a frame stay
// off its border, no control of a page lies under the scroll bar, and the details panel of the log
// schedules covers no field while it is open.
#include "../../ui/LayoutCheck.h"
#include "EmailSettings.h"
#include "NotifyList.h"
#include "SettingsTestSupport.h"
#include "frmSettings_Logging.h"
#include "frmSettings_Notifications.h"

#include <QPlainTextEdit>
#include <QScrollBar>

using namespace LayoutCheck;

class tst_SettingsLayout : public QObject
{
    Q_OBJECT
    SettingsWindowFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;

private slots:
    void initTestCase() { InstallSettingsTestServices(factory, boxes); }
    void init()
    {
        fx.setUp();
        boxes.texts.clear();
    }
    void cleanup() { fx.tearDown(); }

    void textsFitTheirControls()
    {
        fx.addSite(3);
        // The longest summaries the two schedules can show.
        LogSettings &log = fx.record()->Logging;
        log.LogAutoPrint = 5; // every week, on a Wednesday
        log.LogAutoPrintDetails = {23, 3};
        log.LogAutoEmail = 6; // every month, on day 28
        log.LogAutoEmailDetails = {23, 27};
        frmSettings *w = fx.open();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(
            w->Logging()->schedules()->lblLogAutoPrintOption->text().endsWith(QLatin1String("Wednesday")));
        // The event list laid over an Event cell is sized by its column (checked below).
        const QStringList clipped = clippedTexts(w, {QStringLiteral("cmbEmailEvent")});
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
        const QStringList over = overFrames(w);
        QVERIFY2(over.isEmpty(), qPrintable(over.join(QLatin1Char('\n'))));

        // No control of a page lies beyond the container or under its scroll bar.
        const int barLeft = w->VScroll->x();
        QStringList underBar;
        for (const SettingsPage *p : w->page)
            for (const QWidget *c : p->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                if (!c->isHidden() && c->geometry().right() >= barLeft)
                    underBar << nameOf(c);
        QVERIFY2(underBar.isEmpty(), qPrintable(underBar.join(QLatin1Char('\n'))));
    }

    void notificationColumnsHoldTheirTexts()
    {
        // A full list of twenty entries.
        Options().EmailSettings().Emails[0] = QStringLiteral("ops@example.net") + QChar(8) +
                                              QStringLiteral("Ops") + QChar(8) +
                                              QStringLiteral("08:00 - 17:00");
        fx.addSite(3);
        for (int i = 0; i < 20; ++i)
            fx.record()->NotifyInfo[size_t(i)] =
                QStringLiteral("0") + QChar(8) + QString::number(i * 1000) + QChar(8) + QString::number(i);
        frmSettings *w = fx.open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->optTabs_Click(2);
        w->FinishSlide();
        QTreeWidget *list = w->Notifications()->lstChanEmails;
        QCOMPARE(list->topLevelItemCount(), 20);
        const QHeaderView *header = list->header();
        // Every column in view at once, without a horizontal scroll bar.
        int total = 0;
        for (int i = 0; i < list->columnCount(); ++i)
            total += header->sectionSize(i);
        QVERIFY2(total <= list->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(total).arg(list->viewport()->width())));
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        QStringList clipped;
        const auto fits = [&](int column, const QString &text) {
            if (textWidth(list, text) > cellRoom(list, column))
                clipped << QStringLiteral("column %1: \"%2\"").arg(column).arg(text);
        };
        const auto headerFits = [&](int column) {
            const QString text = list->headerItem()->text(column);
            const int margin = list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list);
            if (textWidth(header, text) + 2 * margin > header->sectionSize(column))
                clipped << QStringLiteral("header \"%1\"").arg(text);
        };
        for (int i = 0; i < list->columnCount(); ++i)
            headerFits(i);
        fits(0, QStringLiteral("32767"));
        const int time = GetColumnIndex(list, QStringLiteral("time"));
        for (const QString &t :
             {QStringLiteral("Always"), QStringLiteral("Never"), QStringLiteral("00:00 - 24:00")})
            fits(time, t);
        const int event = GetColumnIndex(list, QStringLiteral("event"));
        for (const QString &e : NotifyList::EmailEventList())
            fits(event, e);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
        // The event list laid over an Event cell shows the whole event.
        const QComboBox *combo = w->Notifications()->cmbEmailEvent;
        QComboBox sized;
        sized.addItems(NotifyList::EmailEventList());
        sized.resize(header->sectionSize(event), combo->height());
        for (int i = 0; i < sized.count(); ++i)
            QVERIFY2(textWidth(&sized, sized.itemText(i)) <= comboRoom(&sized),
                     qPrintable(sized.itemText(i)));
    }

    void detailsPanelCoversNoField_data()
    {
        QTest::addColumn<bool>("email");
        QTest::addColumn<int>("mode");
        QTest::newRow("print, every day") << false << 4;
        QTest::newRow("print, every week") << false << 5;
        QTest::newRow("e-mail, every week") << true << 5;
        QTest::newRow("e-mail, every month") << true << 6;
    }
    void detailsPanelCoversNoField()
    {
        QFETCH(bool, email);
        QFETCH(int, mode);
        fx.addSite(3);
        frmSettings *w = fx.open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->optTabs_Click(6);
        w->FinishSlide();
        LoggingPage *p = w->Logging();
        QComboBox *schedule =
            email ? p->schedules()->cmbLogAutoEmailOption : p->schedules()->cmbLogAutoPrintOption;
        schedule->setCurrentIndex(mode);
        emit schedule->activated(mode);
        QVERIFY(p->schedules()->fraDeliveryDetails->isVisible());
        const QRect panel = p->schedules()->fraDeliveryDetails->geometry();
        QVERIFY(QRect(QPoint(0, 0), p->size()).contains(panel));
        QStringList covered;
        for (const QWidget *c : p->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            const bool field = qobject_cast<const QLineEdit *>(c) || qobject_cast<const QComboBox *>(c) ||
                               qobject_cast<const QPlainTextEdit *>(c) ||
                               qobject_cast<const QAbstractButton *>(c);
            if (field && c->isVisible() && c->geometry().intersects(panel))
                covered << nameOf(c);
        }
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QLatin1Char('\n'))));
    }
};

QARN_TEST_MAIN(tst_SettingsLayout)
#include "tst_settingslayout.moc"
