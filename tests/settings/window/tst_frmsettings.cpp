// The settings window with the main window and the site core, its site's requests answered by a
// scripted request object: opening from the main list (site offline, pages queued, list closed),
// the firmware label, the layout, the sliding tabs and the scroll bar, the access restrictions of
// every level, the display of the site record (sending nothing), the change tests of the boxes,
// the Submit-all buttons' progress and end, a site that is gone or not found, and closing.
#include "EmailSettings.h"
#include "FormHelpers.h"
#include "MainWindowPort.h"
#include "PageSlide.h"
#include "SettingsCommands.h"
#include "SettingsTestSupport.h"
#include "TestTime.h"
#include "frmSettings_Logging.h"
#include "frmSettings_Notifications.h"
#include "modLifecycle.h"
#include "modWorkspace.h"

#include <QComboBox>
#include <QLabel>

class tst_frmSettings : public QObject
{
    Q_OBJECT
    SettingsWindowFixture fx;
    ScriptedFactory factory;
    MessageBoxRecorder boxes;
    const QString key = fx.key;
    QLocale m_locale;

    SiteState *site() const { return fx.site(); }
    LocationRecord *record() const { return fx.record(); }
    INETThread *queue() const { return fx.queue(); }
    void addSite(qint16 level) { fx.addSite(level); }
    void select(int row) { fx.select(row); }
    frmSettings *open() { return fx.open(); }
    void drain(const std::function<void()> &beforeLast = {}) { fx.drain(beforeLast); }
    static QStringList shownPages(const frmSettings *w)
    {
        QStringList out;
        for (const SettingsPage *p : w->page)
            if (p->isVisible())
                out << p->objectName();
        return out;
    }

private slots:
    void initTestCase()
    {
        InstallSettingsTestServices(factory, boxes);
        m_locale = QLocale();
    }
    void init()
    {
        fx.setUp();
        boxes.texts.clear();
        SetWorkspaceFile(ProgramFolder() + QStringLiteral("/settings-test.qvw"));
        QFile::remove(WorkspaceFile());
    }
    void cleanup()
    {
        fx.tearDown();
        Options().setAppClosing(false);
        QLocale::setDefault(m_locale);
    }

    void openingTakesTheSiteOffline_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("not logged in") << 0;
        QTest::newRow("reader") << 1;
        QTest::newRow("admin") << 3;
    }
    void openingTakesTheSiteOffline()
    {
        QFETCH(int, level);
        addSite(qint16(level));
        queue()->AddQue(QStringLiteral("GET"), key, QStringLiteral("get.spi"),
                        QStringLiteral("param_sp=1&cmd_sp=m"), 5000, QStringLiteral("momentary relay #2"));
        queue()->AddQue(QStringLiteral("vardata.htm"), key, QStringLiteral("vardata.htm"), QString(), 5000,
                        QString());
        frmSettings *w = open();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Settings for unit1:80"));
        QVERIFY(!fx.main->lstDisplay->isEnabled());
        QVERIFY(!LineChecked(FindSiteLine(key)));
        QCOMPARE(LineIcon(FindSiteLine(key)), QStringLiteral("black"));
        QCOMPARE(site()->accLevel(), qint16(level));
        // The waiting command stays; the values page goes; the settings and alarm pages come.
        QStringList expected{"param_sp=1&cmd_sp=m", "setdata.htm"};
        if (level >= 1)
            expected << QStringLiteral("alarmdata.htm");
        QCOMPARE(queuedRequests(key), expected);
        QCOMPARE(fx.eventMessages().contains(key + QStringLiteral(" | Not Logged in.  Data unavailable.")),
                 level == 0);
        QCOMPARE(fx.main->cursor().shape(), Qt::ArrowCursor);

        // Opening it again loads nothing again and keeps the page shown.
        w->optTabs_Click(0);
        w->FinishSlide();
        fx.main->mnuSettings->trigger();
        QCOMPARE(frmSettings::Current(), w);
        QCOMPARE(w->CurrentTab(), qint16(0));
        QCOMPARE(queuedRequests(key), expected);

        // Closing connects the site again with its waiting command, saves and opens the list.
        QTest::mouseClick(button(QStringLiteral("cmdClose")), Qt::LeftButton);
        QVERIFY(!frmSettings::Current());
        QVERIFY(fx.main->lstDisplay->isEnabled());
        QVERIFY(LineChecked(FindSiteLine(key)));
        QCOMPARE(LineIcon(FindSiteLine(key)), QStringLiteral("red"));
        QCOMPARE(site()->accLevel(), qint16(0));
        QCOMPARE(queuedRequests(key), QStringList{"param_sp=1&cmd_sp=m"});
        QVERIFY(QFile::exists(WorkspaceFile()));
    }

    void closingWhileTheProgramCloses()
    {
        addSite(3);
        QVERIFY(open());
        Options().setAppClosing(true);
        frmSettings::Current()->close();
        QVERIFY(!frmSettings::Current());
        QVERIFY(!QFile::exists(WorkspaceFile()));
        QVERIFY(!LineChecked(FindSiteLine(key)));
        QVERIFY(!fx.main->lstDisplay->isEnabled());
    }

    void firmwareLabel_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << 0 << "Firmware ver. N/A";
        QTest::newRow("0.5") << 0 << 5 << "Firmware v0.5";
        QTest::newRow("1.10") << 1 << 10 << "Firmware v1.10";
    }
    void firmwareLabel()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, text);
        addSite(1);
        record()->FirmwareMajor = quint8(major);
        record()->FirmwareMinor = quint8(minor);
        QVERIFY(open());
        QCOMPARE(control<QLabel>(QStringLiteral("lblFWVersion"))->text(), text);
    }

    void layoutFollowsTheTabCaptions()
    {
        addSite(3);
        const QFont before = QApplication::font();
        int width = 0;
        for (int pt : {9, 14}) {
            QFont f = before;
            f.setPointSize(pt);
            QApplication::setFont(f);
            frmSettings *w = open();
            QVERIFY(w);
            // Tabs edge to edge from Left 60; both outlines end at the last tab's right edge.
            int right = 60;
            for (QToolButton *t : w->optTabs) {
                const QRect r = twipsRect(t);
                QCOMPARE(r.x(), right);
                QCOMPARE(r.y(), 60);
                QCOMPARE(r.height(), 855);
                QVERIFY(r.width() > t->fontMetrics().horizontalAdvance(t->text()));
                right += r.width();
            }
            const QRect o1 = twipsRect(w->shOutline[1]);
            const QRect o2 = twipsRect(w->shOutline[2]);
            QCOMPARE(o1, QRect(60, 960, right, 5475));
            QCOMPARE(o2, QRect(60, 6480, right, 3075));
            // The client area is 60 twips beyond the lower outline, right and below.
            QCOMPARE(w->width() * 15, o2.x() + o2.width() + 60);
            QCOMPARE(w->height() * 15, o2.y() + o2.height() + 60);
            // The pages' container 60 twips inside its outline, the bar along its right edge.
            QCOMPARE(twipsRect(w->pageContainer), QRect(120, 1020, right - 120, 5355));
            QCOMPARE(twipsRect(w->VScroll), QRect(right - 120 - 255, 0, 255, 5355));
            QVERIFY(w->width() > width);
            width = w->width();
            w->close();
        }
        QApplication::setFont(before);
    }

    void tabsSlideAndScroll()
    {
        addSite(3);
        frmSettings *w = open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The load shows the Notifications page at once.
        QCOMPARE(w->CurrentTab(), qint16(2));
        QVERIFY(w->optTabs[2]->isChecked());
        QCOMPARE(shownPages(w), QStringList{"page(2)"});
        QCOMPARE(w->page[2]->pos(), QPoint(0, 0));
        QVERIFY(!w->VScroll->isEnabled());

        // The chosen page slides in from the right and follows the leaving one.
        QTest::mouseClick(w->optTabs[0], Qt::LeftButton);
        QVERIFY(w->Sliding());
        QList<int> lefts;
        while (w->Sliding()) {
            QCOMPARE(shownPages(w), (QStringList{"page(0)", "page(2)"}));
            QVERIFY(w->page[0]->x() > w->page[2]->x() + w->page[2]->width());
            if (lefts.isEmpty() || lefts.last() != w->page[2]->x())
                lefts << w->page[2]->x();
            QTest::qWait(1);
            QVERIFY(lefts.size() < 100);
        }
        // Right to left only, in several steps.
        QVERIFY(lefts.size() > 3);
        QVERIFY(std::is_sorted(lefts.rbegin(), lefts.rend()));
        QCOMPARE(w->CurrentTab(), qint16(0));
        QCOMPARE(shownPages(w), QStringList{"page(0)"});
        QCOMPARE(w->page[0]->pos(), QPoint(0, 0));
        // The tall page: the bar runs over the part below the container.
        QVERIFY(w->VScroll->isEnabled());
        QCOMPARE(w->VScroll->maximum(), 10215 - 5355);
        QCOMPARE(w->VScroll->singleStep(), 2430);
        QCOMPARE(w->VScroll->pageStep(), 4860);
        QCOMPARE(w->VScroll->value(), 0);
        // The page follows the thumb while it is dragged.
        w->VScroll->setSliderDown(true);
        w->VScroll->setSliderPosition(2000);
        QCOMPARE(w->page[0]->y(), -tw(2000));
        w->VScroll->setSliderDown(false);
        w->VScroll->setValue(1000);
        QCOMPARE(w->page[0]->y(), -tw(1000));

        // A page that fits: the bar is disabled and keeps its range and value.
        w->optTabs_Click(4);
        w->FinishSlide();
        QVERIFY(w->optTabs[4]->isChecked() && !w->optTabs[0]->isChecked());
        QVERIFY(!w->VScroll->isEnabled());
        QCOMPARE(w->VScroll->maximum(), 4860);
        QCOMPARE(w->VScroll->value(), 1000);
        QCOMPARE(w->page[4]->pos(), QPoint(0, 0));
        // The scrolled page comes back at its top.
        w->optTabs_Click(0);
        w->FinishSlide();
        QCOMPARE(w->page[0]->pos(), QPoint(0, 0));
        QCOMPARE(w->VScroll->value(), 0);
        w->optTabs_Click(1);
        w->FinishSlide();
        QCOMPARE(w->VScroll->maximum(), 3000);
        QCOMPARE(w->VScroll->singleStep(), 1500);
        w->optTabs_Click(6);
        w->FinishSlide();
        QCOMPARE(w->VScroll->maximum(), 2880);
        QCOMPARE(w->VScroll->singleStep(), 1440);

        // A tab chosen during a slide: one page only is shown at the end.
        QTest::mouseClick(w->optTabs[3], Qt::LeftButton);
        QVERIFY(w->Sliding());
        QTest::mouseClick(w->optTabs[5], Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w->Sliding(), QarnTest::scaled(5000));
        QCOMPARE(shownPages(w), QStringList{"page(5)"});
        QVERIFY(w->optTabs[5]->isChecked());

        // The slide's steps: from 0 to minus the width, 200 twips each, the limit included.
        const QList<int> s = PageSlide::Steps(6015);
        QCOMPARE(s.size(), 31);
        QCOMPARE(s.first(), 0);
        QCOMPARE(s.last(), -6000);
        QCOMPARE(PageSlide::Steps(6000).size(), 31);
        QCOMPARE(PageSlide::Steps(6000).last(), -6000);
        QVERIFY(!PageSlide::ScrollFor(5355, 5355));
        QCOMPARE(PageSlide::ScrollFor(5655, 5355)->maximum, 300);
        QCOMPARE(PageSlide::ScrollFor(5655, 5355)->smallStep, 150);
        QCOMPARE(PageSlide::ScrollFor(5655, 5355)->largeStep, 300);
        QCOMPARE(PageSlide::ScrollFor(5356, 5355)->smallStep, 0); // half of 1 goes to the even 0

        // Closed on the Notifications page and opened again, that page takes both roles.
        w->optTabs_Click(2);
        w->FinishSlide();
        w->close();
        w = open();
        QCOMPARE(shownPages(w), QStringList{"page(2)"});
        QCOMPARE(w->page[2]->pos(), QPoint(0, 0));
    }

    void accessRestrictions_data()
    {
        QTest::addColumn<int>("level");
        for (int level = 0; level <= 3; ++level)
            QTest::newRow(qPrintable(QStringLiteral("level %1").arg(level))) << level;
    }
    void accessRestrictions()
    {
        QFETCH(int, level);
        const bool admin = level == 3;
        addSite(qint16(level));
        frmSettings *w = open();
        QVERIFY(w);
        struct Expect
        {
            const char *name;
            bool belowAdmin;
            bool atAdmin;
        };
        static const Expect table[] = {
            {"fraSettings(0)", false, true},
            {"fraSettings(1)", false, true},
            {"chkCHEnab(0)", false, true},
            {"chkAlarmMonEnabled(9)", false, true},
            {"chkTSReportinCelcius", false, true},
            {"chkStatIP", false, true},
            {"cmdLowerSubmit(0)", false, false},
            {"cmdExtOFFAlarmDetSubmit(1)", false, false},
            {"cmdScalarSubmit(3)", false, false},
            {"cmdLblRSubmit(5)", false, false},
            {"cmdIPSubmit", false, false},
            {"cmdAdminSubmit(0)", false, false},
            {"cmdSetSubmitAll", false, true},
            {"cmdLblSubmitAll", false, true},
            {"cmdSeqSubmitAll", false, true},
            {"cmdSeqSubmit", false, false},
            {"cmbSeq", false, true},
            {"cmbEvent", false, true},
            {"cmbAction(2)", false, true},
            {"txtPause(0)", true, true},
            {"txtAlarmLabel", true, true},
            {"cmdExport", false, true},
            {"cmdImport", false, true},
            {"cmdClose", true, true},
            {"txtLowerSet(0)", true, true},
            {"txtLblL(0)", true, true},
            {"txtAdminSet(2)", true, true},
            {"txtStatIP(3)", true, true},
            {"optTabs(4)", true, true},
        };
        for (const Expect &e : table) {
            QWidget *c = control(QString::fromLatin1(e.name));
            QVERIFY(c);
            QVERIFY2(c->isEnabled() == (admin ? e.atAdmin : e.belowAdmin), e.name);
        }

        // Controls of the logging page stay open at every level, also inside a panel of that page;
        // those of another page close below admin level.
        auto *onLog = new QPushButton(w->page[6]);
        onLog->setObjectName(QStringLiteral("cmdLogStandIn"));
        auto *panel = new QWidget(w->page[6]);
        panel->setObjectName(QStringLiteral("fraPanelStandIn"));
        auto *inPanel = new QComboBox(panel);
        inPanel->setObjectName(QStringLiteral("cmbPanelStandIn"));
        auto *onAlarms = new QPushButton(w->page[3]);
        onAlarms->setObjectName(QStringLiteral("cmdAlarmsStandIn"));
        w->SetAdminRestrictions();
        QVERIFY(onLog->isEnabled());
        QVERIFY(inPanel->isEnabled());
        QCOMPARE(onAlarms->isEnabled(), admin);

        // The restrictions hold for the level at opening.
        site()->setAccLevel(admin ? 1 : 3);
        QCOMPARE(check(QStringLiteral("chkCHEnab(0)"))->isEnabled(), admin);
    }

    void displaySendsNothingAndWritesPoints()
    {
        addSite(3);
        LocationRecord *rec = record();
        rec->LowerAlarm[0].Tolerance = 0;
        rec->UpperAlarm[3].Tolerance = 3;
        rec->LowerOnDelay[1] = 2;
        rec->Channels[0].Scalar = 1.8f;
        rec->Channels[1].Scalar = 0.125f;
        rec->Channels[2].MonitorEnabled = true;
        rec->AlarmMonEnabled[9] = true;
        rec->TempInCelsius = true;
        rec->StaticIP = {192, 168, 1, 20};
        rec->StaticIPEnabled = true;
        rec->Relay[2].Name = QStringLiteral("Fan");
        rec->ExtInput[0].Name = QStringLiteral("Door");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QVERIFY(open());

        QCOMPARE(box(QStringLiteral("txtScalar(0)"))->text(), QStringLiteral("1.8"));
        QCOMPARE(box(QStringLiteral("txtScalar(1)"))->text(), QStringLiteral("0.125"));
        QCOMPARE(box(QStringLiteral("txtLowerSet(0)"))->text(), QStringLiteral("0"));
        QCOMPARE(box(QStringLiteral("txtUpperSet(3)"))->text(), QStringLiteral("3"));
        QCOMPARE(box(QStringLiteral("txtLblR(2)"))->text(), QStringLiteral("Fan"));
        QCOMPARE(box(QStringLiteral("txtLblO(2)"))->text(), QStringLiteral("Door"));
        QCOMPARE(box(QStringLiteral("txtStatIP(3)"))->text(), QStringLiteral("20"));
        QVERIFY(check(QStringLiteral("chkCHEnab(2)"))->isChecked());
        QVERIFY(!check(QStringLiteral("chkCHEnab(1)"))->isChecked());
        QVERIFY(check(QStringLiteral("chkAlarmMonEnabled(9)"))->isChecked());
        QVERIFY(check(QStringLiteral("chkTSReportinCelcius"))->isChecked());
        QVERIFY(check(QStringLiteral("chkStatIP"))->isChecked());
        QVERIFY(box(QStringLiteral("txtAdminSet(0)"))->text().isEmpty());
        // Ticking the boxes sent nothing, and no Submit is open at admin level.
        QCOMPARE(queuedRequests(key), (QStringList{"setdata.htm", "alarmdata.htm"}));
        for (QPushButton *b : frmSettings::Current()->findChildren<QPushButton *>())
            if (!b->objectName().contains(QLatin1String("SubmitAll")))
                QVERIFY2(!b->objectName().contains(QLatin1String("Submit")) || !b->isEnabled(),
                         qPrintable(b->objectName()));

        // A click on an enable sends it at once and stores it.
        check(QStringLiteral("chkCHEnab(0)"))->click();
        QVERIFY(rec->Channels[0].MonitorEnabled);
        QCOMPARE(queuedRequests(key).last(), QStringLiteral("param_sp=0&param2_sp=1&cmd_sp=e"));
        QCOMPARE(fx.eventMessages().last(),
                 key + QStringLiteral(" | Command queued: enable monitoring on channel 1"));
    }

    void changeTests()
    {
        addSite(3);
        LocationRecord *rec = record();
        rec->LowerOnDelay[1] = 2;
        rec->UpperAlarm[3].Tolerance = 3;
        rec->Channels[0].Scalar = 1.5f;
        rec->Relay[2].Name = QStringLiteral("Fan");
        rec->StaticIP = {192, 168, 1, 20};
        frmSettings *w = open();
        QVERIFY(w);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));

        // Limits and delays.
        QLineEdit *delay = box(QStringLiteral("txtLowerONAlarmDet(1)"));
        QPushButton *delaySubmit = button(QStringLiteral("cmdLowerONAlarmDetSubmit(1)"));
        typeInto(delay, QStringLiteral("2.5"));
        QVERIFY(delaySubmit->isEnabled());
        typeInto(delay, QStringLiteral("2"));
        QVERIFY(!delaySubmit->isEnabled());
        typeInto(delay, QStringLiteral("1234"));
        QCOMPARE(delay->text(), QStringLiteral("123")); // three characters are typed at most
        QVERIFY(delaySubmit->isEnabled());
        typeInto(box(QStringLiteral("txtUpperSet(3)")), QStringLiteral("3.0"));
        QVERIFY(!button(QStringLiteral("cmdUpperSubmit(3)"))->isEnabled());
        typeInto(box(QStringLiteral("txtUpperSet(3)")), QStringLiteral("101"));
        QVERIFY(!button(QStringLiteral("cmdUpperSubmit(3)"))->isEnabled());
        QTest::mouseClick(delaySubmit, Qt::LeftButton);
        QVERIFY(!delaySubmit->isEnabled());
        QCOMPARE(rec->LowerOnDelay[1], quint8(123));
        QCOMPARE(queuedRequests(key).last(), QStringLiteral("param_sp=1&newdata_sp=123&cmd2_sp=c"));

        // Scalars.
        typeInto(box(QStringLiteral("txtScalar(0)")), QStringLiteral("abc"));
        QVERIFY(!button(QStringLiteral("cmdScalarSubmit(0)"))->isEnabled());
        typeInto(box(QStringLiteral("txtScalar(0)")), QStringLiteral("2.5"));
        QVERIFY(button(QStringLiteral("cmdScalarSubmit(0)"))->isEnabled());

        // Names: quotes go when the focus leaves the box; refused characters keep Submit closed.
        QLineEdit *relay = box(QStringLiteral("txtLblR(2)"));
        QPushButton *relaySubmit = button(QStringLiteral("cmdLblRSubmit(2)"));
        typeInto(relay, QStringLiteral("A&B"));
        QVERIFY(!relaySubmit->isEnabled());
        QVERIFY(!relay->toolTip().isEmpty());
        typeInto(relay, QStringLiteral("Fan"));
        QVERIFY(!relaySubmit->isEnabled());
        typeInto(relay, QString());
        QVERIFY(!relaySubmit->isEnabled());
        typeInto(relay, QStringLiteral("\"Pu'mp\""));
        QVERIFY(relaySubmit->isEnabled());
        box(QStringLiteral("txtLblR(3)"))->setFocus();
        QCOMPARE(relay->text(), QStringLiteral("Pump"));
        QVERIFY(relay->toolTip().isEmpty());
        QTest::mouseClick(relaySubmit, Qt::LeftButton);
        QCOMPARE(rec->Relay[2].Name, QStringLiteral("Pump"));
        QVERIFY(!relaySubmit->isEnabled());

        // Passwords: at least three characters, eight at most, quotes vanish as they are typed.
        QLineEdit *pw = box(QStringLiteral("txtAdminSet(1)"));
        QPushButton *pwSubmit = button(QStringLiteral("cmdAdminSubmit(1)"));
        QCOMPARE(pw->echoMode(), QLineEdit::Password);
        typeInto(pw, QStringLiteral("ab"));
        QVERIFY(!pwSubmit->isEnabled());
        typeInto(pw, QStringLiteral("a\"b'c"));
        QCOMPARE(pw->text(), QStringLiteral("abc"));
        QVERIFY(pwSubmit->isEnabled());
        typeInto(pw, QStringLiteral("abcdefghi"));
        QCOMPARE(pw->text(), QStringLiteral("abcdefgh"));
        typeInto(pw, QStringLiteral("ab=cd"));
        QVERIFY(!pwSubmit->isEnabled());

        // The address: an octet beyond 255 closes Submit; the check box looks at its tick only.
        QPushButton *ipSubmit = button(QStringLiteral("cmdIPSubmit"));
        typeInto(box(QStringLiteral("txtStatIP(3)")), QStringLiteral("300"));
        QVERIFY(!ipSubmit->isEnabled());
        check(QStringLiteral("chkStatIP"))->click();
        QVERIFY(ipSubmit->isEnabled());
        // At Submit the whole address is refused: nothing stored, nothing sent.
        const int queued = queuedRequests(key).size();
        QTest::mouseClick(ipSubmit, Qt::LeftButton);
        QVERIFY(boxes.texts.last().startsWith(QLatin1String("Each part of the IP address")));
        QCOMPARE(rec->StaticIP[3], quint8(20));
        QVERIFY(!rec->StaticIPEnabled);
        QCOMPARE(queuedRequests(key).size(), queued);
        check(QStringLiteral("chkStatIP"))->click();
        QVERIFY(!ipSubmit->isEnabled());
        typeInto(box(QStringLiteral("txtStatIP(3)")), QStringLiteral("010"));
        QVERIFY(ipSubmit->isEnabled());
        QVERIFY(!control<QLabel>(QStringLiteral("lblUpdateIP"))->isVisible());
        QTest::mouseClick(ipSubmit, Qt::LeftButton);
        QCOMPARE(queuedRequests(key).last(), QStringLiteral("newdata_sp=1921680010101&cmd2_sp=s"));
        QVERIFY(!queue()->IPChangePending());
        QVERIFY(!ipSubmit->isEnabled());
    }

    void nothingOpensBelowAdmin()
    {
        addSite(2);
        record()->LowerOnDelay[1] = 2;
        QVERIFY(open());
        typeInto(box(QStringLiteral("txtLowerONAlarmDet(1)")), QStringLiteral("30"));
        typeInto(box(QStringLiteral("txtScalar(1)")), QStringLiteral("3"));
        typeInto(box(QStringLiteral("txtLblL(0)")), QStringLiteral("Tank"));
        typeInto(box(QStringLiteral("txtAdminSet(0)")), QStringLiteral("secret"));
        typeInto(box(QStringLiteral("txtStatIP(0)")), QStringLiteral("10"));
        for (const char *b : {"cmdLowerONAlarmDetSubmit(1)", "cmdScalarSubmit(1)", "cmdLblLSubmit(0)",
                              "cmdAdminSubmit(0)", "cmdIPSubmit"})
            QVERIFY2(!button(QString::fromLatin1(b))->isEnabled(), b);
    }

    void submitAllButtonAfterItsRun_data()
    {
        QTest::addColumn<int>("levelAtEnd");
        QTest::newRow("admin") << 3;
        QTest::newRow("controller") << 2;
    }
    void submitAllButtonAfterItsRun()
    {
        QFETCH(int, levelAtEnd);
        addSite(3);
        for (LabelFamily f : LabelFamilies)
            for (int i = 0; i < Info(f).count; ++i)
                LabelField(*record(), f, i) = QStringLiteral("x");
        QVERIFY(open());
        QPushButton *all = button(QStringLiteral("cmdLblSubmitAll"));
        QVERIFY(all->isEnabled());
        QTest::mouseClick(all, Qt::LeftButton);
        QVERIFY(!all->isEnabled());
        // The two pages of the load and the 26 names.
        QCOMPARE(all->text(), QStringLiteral("Processing #28"));
        QCOMPARE(button(QStringLiteral("cmdSetSubmitAll"))->text(), QStringLiteral("Submit all settings"));
        int seen = 0;
        drain([&] {
            seen = all->text() == QLatin1String("Submit all labels") ? 1 : 0;
            site()->setAccLevel(qint16(levelAtEnd));
        });
        QCOMPARE(seen, 1); // with one request left the button shows its own caption again
        QCOMPARE(all->text(), QStringLiteral("Submit all labels"));
        QCOMPARE(all->isEnabled(), levelAtEnd == 3);
        for (int i = 0; i < 6; ++i)
            QVERIFY(!button(QStringLiteral("cmdLblRSubmit(%1)").arg(i))->isEnabled());
    }

    void masterListFromTheWindow()
    {
        // The window's pages open the master e-mail list through the main window.
        SetEmailListWindowFactory([] {
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("frmEmailList"));
            w->setAttribute(Qt::WA_DeleteOnClose);
            return w;
        });
        addSite(3);
        QVERIFY(open());
        ShowEmailList();
        QVERIFY(IsFormLoaded(QStringLiteral("frmEmailList")));
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmEmailList"))
                w->close();
        SetEmailListWindowFactory({});
    }

    void siteNotFound()
    {
        addSite(3);
        frmSettings *w = frmSettings::Open(QStringLiteral("nohost:1"));
        QVERIFY(w);
        QCOMPARE(boxes.texts, QStringList{"Unable to locate database for this host."});
        QCOMPARE(fx.main->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(w->cmdClose->isEnabled());
        const bool checked = LineChecked(FindSiteLine(key));
        w->close();
        QCOMPARE(LineChecked(FindSiteLine(key)), checked);
    }

    void editsOfAGoneSiteAreDropped_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::newRow("site removed") << true;
        QTest::newRow("workspace loaded") << false;
    }
    void editsOfAGoneSiteAreDropped()
    {
        QFETCH(bool, removed);
        addSite(3);
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("80"), QStringLiteral("adm"));
        select(0);
        QVERIFY(open());
        QVERIFY(ProcessWorkSpaceSave());
        if (removed)
            QVERIFY(DeleteLocation(MeterAt(Host2Index(key))));
        else
            QVERIFY(ProcessWorkSpaceLoad());
        QVERIFY(frmSettings::Current());
        typeInto(box(QStringLiteral("txtLblL(0)")), QStringLiteral("Tank"));
        QTest::mouseClick(button(QStringLiteral("cmdLblSubmitAll")), Qt::LeftButton);
        check(QStringLiteral("chkTSReportinCelcius"))->click();
        QCOMPARE(boxes.texts,
                 QStringList(
                     2, key + QStringLiteral(" is no longer in the site list.  The change was not sent.")));
        if (!removed) {
            QVERIFY(!queuedRequests(key).contains(QStringLiteral("param2_sp=1&cmd_sp=t")));
            QCOMPARE(record()->UnitName, QString());
        }
        frmSettings::Current()->close();
        QVERIFY(fx.main->lstDisplay->isEnabled());
        QVERIFY(fx.listShowsCore());
    }

    // The window follows its site, not the key it was opened with: a site whose key changes under
    // it still receives the window's notification list and logging settings when it closes.
    void closingStoresIntoTheSiteWhateverItsKey()
    {
        addSite(3);
        frmSettings *w = open();
        QVERIFY(w);
        typeInto(w->Logging()->txtLogInt, QStringLiteral("15"));
        UpdateLocation(MeterAt(Host2Index(key)), QStringLiteral("unit9"), QStringLiteral("81"),
                       QStringLiteral("adm"));
        QCOMPARE(Host2Index(key), qint16(-1));
        const QString moved = QStringLiteral("unit9:81");
        QVERIFY(w->Site().present());
        QCOMPARE(w->Site().siteKey(), moved);
        // A command goes out under the site's key now (once the site is logged in as admin again).
        MeterAt(Host2Index(moved))->setAccLevel(3);
        typeInto(box(QStringLiteral("txtLblR(0)")), QStringLiteral("Pump"));
        QTest::mouseClick(button(QStringLiteral("cmdLblRSubmit(0)")), Qt::LeftButton);
        QCOMPARE(queuedRequests(moved).filter(QStringLiteral("cmd2_sp=r")).size(), 1);
        w->close();
        QCOMPARE(LocationAt(Host2Index(moved))->Logging.LogInt, qint16(15));
        QVERIFY(boxes.texts.isEmpty());
    }

    // Update Location of the window's own site is refused while the window is open: it would
    // connect the site again under the window. Other sites can be updated.
    void updateLocationRefusedUnderTheWindow()
    {
        addSite(3);
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("80"), QStringLiteral("adm"));
        select(0);
        // The site panel opened first, then the window: the panel's Update is refused.
        fx.main->mnuUpdate->trigger();
        QVERIFY(!fx.main->sitePanel()->picLocation->isHidden());
        QVERIFY(open());
        fx.main->sitePanel()->txtHost->setText(QStringLiteral("unit5"));
        fx.main->sitePanel()->txtPW->setText(QStringLiteral("adm"));
        fx.main->sitePanel()->cmdAddUpdate[1]->click();
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(boxes.texts.last(),
                 QStringLiteral("The settings window of unit1:80 is open.  Close it before you "
                                "update this location."));
        QVERIFY(FindSiteLine(key));
        QVERIFY(!FindSiteLine(QStringLiteral("unit5:80")));
        // Cancelled, the panel leaves the site offline under the window.
        fx.main->sitePanel()->cmdAddUpdate[0]->click();
        QVERIFY(!LineChecked(FindSiteLine(key)));
        // From the menu, with the window open.
        fx.main->mnuUpdate->trigger();
        QCOMPARE(boxes.texts.size(), 2);
        QVERIFY(fx.main->sitePanel()->picLocation->isHidden());
        QVERIFY(!LineChecked(FindSiteLine(key)));
        // Another site is updated as ever.
        select(1);
        fx.main->mnuUpdate->trigger();
        QVERIFY(!fx.main->sitePanel()->picLocation->isHidden());
        QCOMPARE(boxes.texts.size(), 2);
        fx.main->sitePanel()->cmdAddUpdate[0]->click();
        frmSettings::Current()->close();
    }

    // A site that left the list while the window was open: closing tells which of the window's
    // edits that closing stores were not stored (nothing when there were none).
    void closingAfterTheSiteWentNamesTheUnstoredEdits_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::addColumn<bool>("notifications");
        QTest::addColumn<bool>("logging");
        QTest::addColumn<QString>("told"); // empty: no message
        const QString gone = QStringLiteral("unit1:80 is no longer in the site list.  ");
        QTest::newRow("removed, nothing edited") << true << false << false << QString();
        QTest::newRow("removed, logging edited")
            << true << false << true
            << gone + QStringLiteral("The logging settings of this window was not stored.");
        QTest::newRow("workspace loaded, both edited")
            << false << true << true
            << gone + QStringLiteral(
                          "The notification list and the logging settings of this window were not stored.");
    }
    void closingAfterTheSiteWentNamesTheUnstoredEdits()
    {
        QFETCH(bool, removed);
        QFETCH(bool, notifications);
        QFETCH(bool, logging);
        QFETCH(QString, told);
        Options().EmailSettings().Emails[0] = QStringLiteral("ops@example.net") + QChar(8) +
                                              QStringLiteral("Ops") + QChar(8) + QStringLiteral("Always");
        addSite(3);
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("80"), QStringLiteral("adm"));
        select(0);
        frmSettings *w = open();
        QVERIFY(w);
        if (notifications) {
            w->Notifications()->AddNewRow = true;
            w->Notifications()->mnuEmailAddr_Click(0);
        }
        if (logging)
            typeInto(w->Logging()->txtLogDays, QStringLiteral("12"));
        QVERIFY(ProcessWorkSpaceSave());
        if (removed)
            QVERIFY(DeleteLocation(MeterAt(Host2Index(key))));
        else
            QVERIFY(ProcessWorkSpaceLoad());
        boxes.texts.clear();
        w->close();
        QCOMPARE(boxes.texts, told.isEmpty() ? QStringList() : QStringList{told});
        if (!removed)
            QCOMPARE(record()->Logging.LogDelInt, qint16(0));
    }
};

QARN_TEST_MAIN(tst_frmSettings)
#include "tst_frmsettings.moc"
