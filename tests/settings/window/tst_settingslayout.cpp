// The settings window's layout in the program's font: every caption, check box, button, frame
// title, list of choices and list column holds its whole text, the controls inside a frame stay
// off its border, no control of a page lies under the scroll bar, and the details panel of the log
// schedules covers no field while it is open.
#include "EmailSettings.h"
#include "NotifyList.h"
#include "SettingsTestSupport.h"
#include "frmSettings_Logging.h"
#include "frmSettings_Notifications.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTreeWidget>

#include <cmath>

namespace {
// A name that finds the control again: its object name, else its text and its parent's name.
QString nameOf(const QWidget *w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    QString text;
    if (const auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    return QStringLiteral("\"%1\" in %2")
        .arg(text, w->parentWidget() ? w->parentWidget()->objectName() : QString());
}

// The width a text takes, as the painting measures it (in fractions of a pixel, rounded up).
int textWidth(const QWidget *w, const QString &text)
{
    return int(std::ceil(QFontMetricsF(w->font()).horizontalAdvance(text)));
}

// The room a list cell gives its text: the section less the item view's text margins.
int cellRoom(const QTreeWidget *list, int column)
{
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return list->header()->sectionSize(column) - 2 * margin;
}

// The room a combo box gives the text of its choice.
int comboRoom(const QComboBox *c)
{
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    return c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
}

} // namespace

class tst_SettingsLayout : public QObject
{
    Q_OBJECT
    SettingsWindowFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;

    // Every control of the window whose text does not fit it, as "control: need > have".
    static QStringList clippedTexts(const frmSettings *w)
    {
        QStringList out;
        const auto report = [&out](const QWidget *c, const QString &text, int need, int have) {
            if (need > have)
                out << QStringLiteral("%1 \"%2\": %3 > %4").arg(nameOf(c), text).arg(need).arg(have);
        };
        for (const QLabel *l : w->findChildren<QLabel *>()) {
            if (l->text().isEmpty() || l->objectName().startsWith(QLatin1String("qt_")))
                continue;
            const QRect room = l->contentsRect();
            if (l->wordWrap())
                report(l, l->text(), l->heightForWidth(room.width()), room.height());
            else
                report(l, l->text(), textWidth(l, l->text()), room.width());
            report(l, l->text(), l->fontMetrics().height(), room.height());
        }
        for (const QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
            if (b->text().isEmpty() || b->objectName().startsWith(QLatin1String("qt_")))
                continue;
            if (qobject_cast<const QCheckBox *>(b) || qobject_cast<const QRadioButton *>(b)) {
                report(b, b->text(), b->sizeHint().width(), b->width());
                report(b, b->text(), b->fontMetrics().height(), b->height());
            } else if (qobject_cast<const QPushButton *>(b)) {
                const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
                report(b, b->text(), textWidth(b, b->text()) + 2 * margin, b->width());
            }
        }
        for (const QGroupBox *g : w->findChildren<QGroupBox *>()) {
            const int indent = g->style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, g);
            report(g, g->title(), textWidth(g, g->title()) + indent, g->width());
        }
        for (const QComboBox *c : w->findChildren<QComboBox *>()) {
            if (c->objectName() == QLatin1String("cmbEmailEvent"))
                continue; // laid over an Event cell: the column holds its texts
            for (int i = 0; i < c->count(); ++i)
                report(c, c->itemText(i), textWidth(c, c->itemText(i)), comboRoom(c));
        }
        return out;
    }

    // Controls inside a frame that reach over its border or title.
    static QStringList overFrames(const frmSettings *w)
    {
        QStringList out;
        for (const QGroupBox *g : w->findChildren<QGroupBox *>()) {
            // Within the border and below the title, as the frame lays out its children.
            const QRect inside = g->contentsRect();
            for (const QWidget *c : g->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                if (!inside.contains(c->geometry()))
                    out << QStringLiteral("%1 over the border of %2").arg(nameOf(c), g->objectName());
        }
        return out;
    }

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
        QVERIFY(w->Logging()->lblLogAutoPrintOption->text().endsWith(QLatin1String("Wednesday")));
        const QStringList clipped = clippedTexts(w);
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
        QComboBox *schedule = email ? p->cmbLogAutoEmailOption : p->cmbLogAutoPrintOption;
        schedule->setCurrentIndex(mode);
        emit schedule->activated(mode);
        QVERIFY(p->fraDeliveryDetails->isVisible());
        const QRect panel = p->fraDeliveryDetails->geometry();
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
