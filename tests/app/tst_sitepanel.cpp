// The site panel: its checks as a table (port, host, password, in their order), Enter moving from
// field to field, the red password field, Cancel reconnecting the site it took offline, and an
// update panel that acts on its own site alone and goes with it.
#include "../core/WorkspaceTestFiles.h"
#include "AppTestSupport.h"
#include "TestTime.h"
#include "modLifecycle.h"
#include "modPoll.h"
#include "modWorkspace.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>

// Drives the main window's site panel through the fixture's shown window. The scripted factory
// records each request the poll makes, and the box recorder answers message boxes, so no case
// waits on a real unit or dialog.
class tst_SitePanel : public QObject
{
    Q_OBJECT
    MainFixture fx;
    // Keeps every request object the program creates and the calls made on it; the ASCII-host case
    // reads the newest call to learn which host and port a log-in went to.
    ScriptedFactory factory;
    // Collects the text and title of each message box instead of showing it; answer is the reply
    // every box returns, reset to Ok before each case.
    MessageBoxRecorder boxes;

    frmMain *m() const { return fx.main; }
    // Sets the three fields with setText, so no key handling runs (no Enter moves, no select-all);
    // the checks run only when a button is clicked afterwards.
    void fill(const QString &host, const QString &port, const QString &pw)
    {
        m()->sitePanel()->txtHost->setText(host);
        m()->sitePanel()->txtPort->setText(port);
        m()->sitePanel()->txtPW->setText(pw);
    }

private slots:
    // Installed once for the whole run; per-case state of the recorder is cleared in init, and the
    // recorder is removed in cleanupTestCase.
    void initTestCase()
    {
        factory.install();
        boxes.install();
    }
    void cleanupTestCase() { MessageBoxRecorder::uninstall(); }
    void init()
    {
        fx.setUp();
        // Cleared per case so comparisons of boxes.texts and boxes.titles see only this case's
        // boxes; a case that needs another reply sets answer after this.
        boxes.texts.clear();
        boxes.titles.clear();
        boxes.answer = MsgBox::Ok;
        // The centring checks compare the panel against this window's own width and client height,
        // so any size that fits the panel works.
        m()->resize(900, 500);
        m()->show();
        m()->activateWindow();
        // Focus checks read QApplication::focusWidget, which follows the active window; the case
        // fails here if the window never becomes active.
        QVERIFY(QTest::qWaitForWindowActive(m()));
    }
    void cleanup()
    {
        // After every case the list shows exactly the site core's rows.
        QVERIFY(fx.listShowsCore());
        fx.tearDown();
    }

    // Each row holds the typed host, port and password, the expected box text and title (both
    // empty when the site is accepted), the port field's text after the click, and the field that
    // must hold focus after a refusal.
    void checks_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("pw");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("portAfter");
        QTest::addColumn<QString>("focus"); // the field that gets the focus after a refusal
        const QString title = QStringLiteral("QarnMulti");
        const QString portTitle = QStringLiteral("Incorrect port number");
        // The upper limit: 49152 is refused with this text and the field is rewritten to 49151,
        // while 49151 itself passes.
        const QString tooHigh = QStringLiteral("Port number must be less than 49151");
        const QString tooLow = QStringLiteral("Port number must be at least 1");
        const QString shortPw =
            QStringLiteral("Password cannot be blank and must be at least 3 characters in length.");
        const QString badPw = QStringLiteral("Password cannot contain any of the characters &, =, # or ?.");
        const QString noHost = QStringLiteral("Host address cannot be blank.");
        const QString badHost =
            QStringLiteral("Host address cannot contain blanks or any of the characters : / \\ ? # @ & =");
        QTest::newRow("plain") << "unit"
                               << "80"
                               << "abc"
                               << ""
                               << ""
                               << "80"
                               << "";
        // A refused high port is clamped in the field itself, so a second press accepts it, as
        // refusedHighPortIsAcceptedAsHeldAtTheSecondPress shows.
        QTest::newRow("port 49152") << "unit"
                                    << "49152"
                                    << "abc" << tooHigh << portTitle << "49151"
                                    << "txtPort";
        QTest::newRow("port 49151") << "unit"
                                    << "49151"
                                    << "abc"
                                    << ""
                                    << ""
                                    << "49151"
                                    << "";
        // Trailing letters are dropped and the leading number kept: "8080abc" becomes 8080 and is
        // accepted without any box.
        QTest::newRow("port with letters after") << "unit"
                                                 << "8080abc"
                                                 << "abc"
                                                 << ""
                                                 << ""
                                                 << "8080"
                                                 << "";
        // Text with no leading number reads as 0, fails the lower limit and leaves "0" in the
        // field; "-5" below is refused too but stays as typed.
        QTest::newRow("port of letters") << "unit"
                                         << "http"
                                         << "abc" << tooLow << portTitle << "0"
                                         << "txtPort";
        QTest::newRow("port 0") << "unit"
                                << "0"
                                << "abc" << tooLow << portTitle << "0"
                                << "txtPort";
        QTest::newRow("port -5") << "unit"
                                 << "-5"
                                 << "abc" << tooLow << portTitle << "-5"
                                 << "txtPort";
        QTest::newRow("port 1") << "unit"
                                << "1"
                                << "abc"
                                << ""
                                << ""
                                << "1"
                                << "";
        // A fractional port is rounded half to even: 80.5 gives 80, not 81, and the site is added
        // as unit:80.
        QTest::newRow("port 80.5 to even") << "unit"
                                           << "80.5"
                                           << "abc"
                                           << ""
                                           << ""
                                           << "80"
                                           << "";
        // Port and password both fail here; only the port's box appears and focus goes to txtPort,
        // so the port check runs first.
        QTest::newRow("port checked before password") << "unit"
                                                      << "0"
                                                      << "" << tooLow << portTitle << "0"
                                                      << "txtPort";
        QTest::newRow("empty host") << ""
                                    << "80"
                                    << "abc" << noHost << title << "80"
                                    << "txtHost";
        QTest::newRow("host with colon") << "unit:81"
                                         << "80"
                                         << "abc" << badHost << title << "80"
                                         << "txtHost";
        QTest::newRow("host with blank") << "my unit"
                                         << "80"
                                         << "abc" << badHost << title << "80"
                                         << "txtHost";
        // A tab counts as a blank, so it is refused with the same text as a space.
        QTest::newRow("host with tab") << "unit\t"
                                       << "80"
                                       << "abc" << badHost << title << "80"
                                       << "txtHost";
        QTest::newRow("host with user part") << "me@unit"
                                             << "80"
                                             << "abc" << badHost << title << "80"
                                             << "txtHost";
        QTest::newRow("host with path") << "unit/x"
                                        << "80"
                                        << "abc" << badHost << title << "80"
                                        << "txtHost";
        // Host and password both fail; only the host's box appears, so the host check runs before
        // the password check.
        QTest::newRow("host checked before password") << ""
                                                      << "80"
                                                      << "" << noHost << title << "80"
                                                      << "txtHost";
        // A dotted IPv4 address passes the host check unchanged.
        QTest::newRow("dotted host") << "192.168.1.20"
                                     << "80"
                                     << "abc"
                                     << ""
                                     << ""
                                     << "80"
                                     << "";
        // Three characters is the minimum: "ab" and the empty password are refused with the same
        // text.
        QTest::newRow("password of 2") << "unit"
                                       << "80"
                                       << "ab" << shortPw << title << "80"
                                       << "txtPW";
        QTest::newRow("empty password") << "unit"
                                        << "80"
                                        << "" << shortPw << title << "80"
                                        << "txtPW";
        QTest::newRow("password with &") << "unit"
                                         << "80"
                                         << "a&b" << badPw << title << "80"
                                         << "txtPW";
        QTest::newRow("password with =") << "unit"
                                         << "80"
                                         << "a=b" << badPw << title << "80"
                                         << "txtPW";
        QTest::newRow("password with #") << "unit"
                                         << "80"
                                         << "#abc" << badPw << title << "80"
                                         << "txtPW";
        QTest::newRow("password with ?") << "unit"
                                         << "80"
                                         << "abc?" << badPw << title << "80"
                                         << "txtPW";
        // A blank inside the password is allowed, unlike inside the host.
        QTest::newRow("password with blank") << "unit"
                                             << "80"
                                             << "a b c"
                                             << ""
                                             << ""
                                             << "80"
                                             << "";
        // The workspace and the unit hold one byte per character: other characters are named.
        QTest::newRow("password of another alphabet")
            << "unit"
            << "80" << QString::fromUtf8("pw主机x")
            << QString::fromUtf8("These characters cannot be stored: 主 (U+4E3B), 机 (U+673A).\r\n\r\nThe "
                                 "workspace file, the options file and the units hold only the characters of "
                                 "the Western European alphabet (Windows-1252). The text was not taken.")
            << title << "80"
            << "txtPW";
        // Accented Latin letters and the euro sign are accepted, since the Windows-1252 rule named
        // in the refusal text above covers them.
        QTest::newRow("password of Western accents") << "unit"
                                                     << "80" << QString::fromUtf8("pé€ü") << ""
                                                     << ""
                                                     << "80"
                                                     << "";
        // This host cannot be given an ASCII form, so it is refused with the typed text quoted in
        // the box and focus goes back to the host field.
        QTest::newRow("host with no form in any alphabet")
            << QString::fromUtf8("pümpé..local") << "80"
            << "abc"
            << QString::fromUtf8("Host address \"pümpé..local\" is not a valid host name in any alphabet.")
            << title << "80"
            << "txtHost";
    }
    // Opens the Add panel, types the row's fields and clicks Add (cmdAddUpdate[1]); the port field
    // is compared first because both the accepted and the refused paths may rewrite it.
    void checks()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, pw);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QString, portAfter);
        QFETCH(QString, focus);
        m()->mnuAdd_Click();
        fill(host, port, pw);
        m()->sitePanel()->cmdAddUpdate[1]->click();
        QCOMPARE(m()->sitePanel()->txtPort->text(), portAfter);
        // Accepted: the panel hides, the list is enabled again, and the key is the host with the
        // rewritten port, e.g. "unit" with "8080abc" gives "unit:8080".
        if (message.isEmpty()) {
            QVERIFY(boxes.texts.isEmpty());
            QVERIFY(!m()->sitePanel()->picLocation->isVisible());
            QVERIFY(m()->lstDisplay->isEnabled());
            const QString key = host + QLatin1Char(':') + portAfter;
            QVERIFY(FindSiteLine(key));
            // The password is stored exactly as typed, blanks and accents included.
            QCOMPARE(MeterAt(Host2Index(key))->accPW(), pw);
            QVERIFY(LineChecked(FindSiteLine(key)));
            // The operator sees the new site's line, ticked.
            QCOMPARE(fx.rowCount(), 1);
            QCOMPARE(fx.item(0).text(0), key);
            QCOMPARE(fx.item(0).checkState(0), Qt::Checked);
        } else {
            // Refused: exactly one box with the row's text and title, the panel stays open, the
            // list stays disabled and no row is added.
            QCOMPARE(boxes.texts, QStringList{message});
            QCOMPARE(boxes.titles, QStringList{title});
            QVERIFY(m()->sitePanel()->picLocation->isVisible());
            QVERIFY(!m()->lstDisplay->isEnabled());
            QCOMPARE(fx.rowCount(), 0);
            // An empty string stands for no focused widget, so the accepted rows' empty focus
            // column is never compared here.
            QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                     focus);
            // The other fields keep what the operator typed.
            QCOMPARE(m()->sitePanel()->txtHost->text(), host);
            QCOMPARE(m()->sitePanel()->txtPW->text(), pw);
        }
    }

    // A host name of other alphabets is stored in its ASCII form: the site's key, its line, the
    // workspace file and the request to the unit all hold that form, before and after the file is
    // saved and loaded again, so the site reaches the same host. The line shows that form.
    void internationalHostKeptInItsAsciiForm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("ascii");
        // Non-ASCII input comes out lower-case in its xn-- form (Local becomes local in the second
        // row), while an all-ASCII host keeps its capitals as typed.
        QTest::newRow("two alphabets")
            << QString::fromUtf8("pümpé-主机.local") << "xn--pmp--dpa5i1504dw1tb.local";
        QTest::newRow("Western accents, capitals")
            << QString::fromUtf8("Pümpé.Local") << "xn--pmp-dma6g.local";
        QTest::newRow("ASCII as typed") << "Pump-7.Local"
                                        << "Pump-7.Local";
    }
    void internationalHostKeptInItsAsciiForm()
    {
        QFETCH(QString, typed);
        QFETCH(QString, ascii);
        // The expected key is built from the ASCII form, never from the typed text, and every
        // check below compares against it.
        const QString key = ascii + QStringLiteral(":8080");
        m()->mnuAdd_Click();
        fill(typed, QStringLiteral("8080"), QStringLiteral("abc"));
        m()->sitePanel()->cmdAddUpdate[1]->click();
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(fx.rowCount(), 1);
        QCOMPARE(fx.item(0).text(0), key);
        QCOMPARE(MeterAt(0)->HostPortIDx(), key);
        // The log-in the next poll sends goes to the host and port of the key.
        const auto sentTo = [this] {
            const ScriptedRequestObject::Call c = factory.objects.last()->calls.last();
            return c.host + QLatin1Char(':') + QString::number(c.port);
        };
        // One poll tick sends the log-in; the wait lets the request object record the call before
        // sentTo reads it.
        tmrDownload_Timer();
        QTRY_VERIFY_WITH_TIMEOUT(!factory.objects.last()->calls.isEmpty(), QarnTest::scaled(5000));
        QCOMPARE(sentTo(), key);

        // Named after the data tag so each row writes its own file in the program folder; it is
        // created empty before the save writes over it.
        const QString file = ProgramFolder() + QLatin1Char('/') + QLatin1String(QTest::currentDataTag()) +
                             QStringLiteral(".qvw");
        QFile empty(file);
        QVERIFY(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
        empty.close();
        SetWorkspaceFile(file);
        QVERIFY(ProcessWorkSpaceSave());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Checked as Latin-1 bytes: the [NEWHOST] record holds the ASCII key, not the typed name.
        QVERIFY(bytes.contains("[NEWHOST]" + key.toLatin1()));

        // Loading rebuilds the site from the file; the second poll shows the reloaded site still
        // sends to the same ASCII host and port.
        QVERIFY(ProcessWorkSpaceLoad());
        QCOMPARE(fx.rowCount(), 1);
        QCOMPARE(fx.item(0).text(0), key);
        QCOMPARE(MeterAt(0)->HostPortIDx(), key);
        tmrDownload_Timer();
        QTRY_VERIFY_WITH_TIMEOUT(!factory.objects.last()->calls.isEmpty(), QarnTest::scaled(5000));
        QCOMPARE(sentTo(), key);
        QFile::remove(file);
    }

    // The first press refuses 60000 and rewrites the field to 49151; the second press finds a
    // valid port and adds unit:49151 with no further box.
    void refusedHighPortIsAcceptedAsHeldAtTheSecondPress()
    {
        m()->mnuAdd_Click();
        fill(QStringLiteral("unit"), QStringLiteral("60000"), QStringLiteral("abc"));
        m()->sitePanel()->cmdAddUpdate[1]->click();
        QVERIFY(m()->sitePanel()->picLocation->isVisible());
        m()->sitePanel()->cmdAddUpdate[1]->click();
        QVERIFY(FindSiteLine(QStringLiteral("unit:49151")));
        QVERIFY(!m()->sitePanel()->picLocation->isVisible());
    }

    void addModeOpensEmptyWithPort80AndFocusedHost()
    {
        m()->mnuAdd_Click();
        QCOMPARE(m()->sitePanel()->lblLocationCaption->text(), QStringLiteral("Add Location"));
        QCOMPARE(m()->sitePanel()->cmdAddUpdate[1]->text(), QStringLiteral("Add"));
        QCOMPARE(m()->sitePanel()->cmdAddUpdate[0]->text(), QStringLiteral("Cancel"));
        QCOMPARE(m()->sitePanel()->txtHost->text(), QString());
        QCOMPARE(m()->sitePanel()->txtPort->text(), QStringLiteral("80"));
        QCOMPARE(m()->sitePanel()->txtPW->text(), QString());
        QVERIFY(m()->sitePanel()->AddMode);
        // Add mode puts focus in the host field at once, so typing can start without a click.
        QCOMPARE(QApplication::focusWidget(), m()->sitePanel()->txtHost);
        // Centred in the area above the status bar.
        QWidget *client = m()->centralWidget();
        // The panel's centre must lie within one pixel of half the window's width and half the
        // central widget's height.
        const QRect r = m()->sitePanel()->picLocation->geometry();
        QVERIFY(std::abs(r.center().x() - m()->width() / 2) <= 1);
        QVERIFY(std::abs(r.center().y() - client->height() / 2) <= 1);
        QCOMPARE(r.size(), QSize(285, 137)); // 4275 x 2055 twips
        // Cancel in add mode creates nothing.
        m()->sitePanel()->cmdAddUpdate[0]->click();
        QCOMPARE(fx.rowCount(), 0);
        QVERIFY(m()->lstDisplay->isEnabled());
    }

    // Return and the keypad's Enter both move focus, host to port and port to password; in the
    // password field Enter acts as Add.
    void enterMovesBetweenFieldsAndAddsFromThePassword()
    {
        m()->mnuAdd_Click();
        QTest::keyClicks(m()->sitePanel()->txtHost, QStringLiteral("unit"));
        QTest::keyClick(m()->sitePanel()->txtHost, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), m()->sitePanel()->txtPort);
        QCOMPARE(m()->sitePanel()->txtHost->text(), QStringLiteral("unit")); // Enter typed nothing
        // The field that gets the focus has all its text selected.
        QTRY_COMPARE_WITH_TIMEOUT(m()->sitePanel()->txtPort->selectedText(), QStringLiteral("80"),
                                  QarnTest::scaled(5000));
        // Because the port's text was selected on focus, typing replaces "80" with "8081" instead
        // of appending, which the unit:8081 check relies on.
        QTest::keyClicks(m()->sitePanel()->txtPort, QStringLiteral("8081"));
        QTest::keyClick(m()->sitePanel()->txtPort, Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), m()->sitePanel()->txtPW);
        QTest::keyClicks(m()->sitePanel()->txtPW, QStringLiteral("pwd"));
        QTest::keyClick(m()->sitePanel()->txtPW, Qt::Key_Return);
        QVERIFY(!m()->sitePanel()->picLocation->isVisible());
        QVERIFY(FindSiteLine(QStringLiteral("unit:8081")));
        QCOMPARE(MeterAt(0)->accPW(), QStringLiteral("pwd"));
    }

    // Enter from the password runs the same checks as the Add button: a one-character password
    // gives one box, the panel stays and the text is kept.
    void enterInThePasswordRunsTheChecksToo()
    {
        m()->mnuAdd_Click();
        fill(QStringLiteral("unit"), QStringLiteral("80"), QStringLiteral("x"));
        m()->sitePanel()->txtPW->setFocus();
        QTest::keyClick(m()->sitePanel()->txtPW, Qt::Key_Return);
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(m()->sitePanel()->picLocation->isVisible());
        QCOMPARE(m()->sitePanel()->txtPW->text(), QStringLiteral("x"));
    }

    // Update splits the line's host:port key into the two fields and leaves the password empty so
    // it must be typed again; confirming rewrites the same row instead of adding one.
    void updateSplitsTheKeyAndAsksForThePasswordAgain()
    {
        CreateLocation(QStringLiteral("10.0.0.5"), QStringLiteral("8080"), QStringLiteral("old"));
        m()->SetSelItem(fx.row(0));
        m()->mnuUpdate_Click();
        QCOMPARE(m()->sitePanel()->lblLocationCaption->text(), QStringLiteral("Update Location"));
        QCOMPARE(m()->sitePanel()->cmdAddUpdate[1]->text(), QStringLiteral("Update"));
        QCOMPARE(m()->sitePanel()->txtHost->text(), QStringLiteral("10.0.0.5"));
        QCOMPARE(m()->sitePanel()->txtPort->text(), QStringLiteral("8080"));
        QCOMPARE(m()->sitePanel()->txtPW->text(), QString());
        QVERIFY(!m()->sitePanel()->AddMode);
        fill(QStringLiteral("10.0.0.6"), QStringLiteral("8081"), QStringLiteral("new"));
        m()->sitePanel()->cmdAddUpdate[1]->click();
        QCOMPARE(fx.rowCount(), 1);
        QCOMPARE(LineText(fx.row(0)), QStringLiteral("10.0.0.6:8081"));
        QCOMPARE(fx.item(0).text(0), QStringLiteral("10.0.0.6:8081"));
        QCOMPARE(MeterAt(0)->accPW(), QStringLiteral("new"));
        QVERIFY(LineChecked(fx.row(0))); // a confirmed update connects the site
        QCOMPARE(fx.item(0).checkState(0), Qt::Checked);
    }

    void cancelOfAnUpdate_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("connected site is connected again") << true;
        QTest::newRow("disconnected site stays disconnected") << false;
    }
    // Opening Update takes the site offline and records in ReconnectOnCancel whether it was
    // connected; Cancel restores exactly that state.
    void cancelOfAnUpdate()
    {
        QFETCH(bool, connected);
        CreateLocation(QStringLiteral("unit"), QStringLiteral("80"), QStringLiteral("pwd"));
        if (!connected)
            DisconnectLocation(fx.row(0));
        m()->SetSelItem(fx.row(0));
        m()->mnuUpdate_Click();
        QVERIFY(!LineChecked(fx.row(0))); // taken offline while the panel is open
        QCOMPARE(fx.item(0).checkState(0), Qt::Unchecked);
        QCOMPARE(m()->sitePanel()->ReconnectOnCancel, connected);
        m()->sitePanel()->cmdAddUpdate[0]->click();
        QCOMPARE(LineChecked(fx.row(0)), connected);
        QCOMPARE(fx.item(0).checkState(0), connected ? Qt::Checked : Qt::Unchecked);
        QCOMPARE(MeterAt(0)->Connected(), connected);
        QVERIFY(!m()->sitePanel()->picLocation->isVisible());
        QVERIFY(m()->lstDisplay->isEnabled());
    }

    // Update and Cancel act on the site the panel was opened for, whatever row is current when
    // they are clicked (the poll makes the row of a site without a password current, the Hosts
    // menu takes the list's selection): that site is updated or connected again, and the other
    // keeps its address, password and connection.
    void panelActsOnItsOwnSiteAfterTheCurrentRowMoved_data()
    {
        QTest::addColumn<bool>("update");
        QTest::newRow("Update") << true;
        QTest::newRow("Cancel") << false;
    }
    void panelActsOnItsOwnSiteAfterTheCurrentRowMoved()
    {
        QFETCH(bool, update);
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("pw1"));
        CreateLocation(QStringLiteral("unit2"), QStringLiteral("80"), QStringLiteral("pw2"));
        // QPointer turns to null if a site object is destroyed, so the checks also catch an update
        // that replaced a site instead of changing it.
        const QPointer<SiteState> one = MeterAt(Host2Index(QStringLiteral("unit1:80")));
        const QPointer<SiteState> two = MeterAt(Host2Index(QStringLiteral("unit2:80")));
        QVERIFY(one && two);
        m()->SetSelItem(LineOfSite(one));
        m()->mnuUpdate_Click();
        QVERIFY(!LineChecked(LineOfSite(one)));
        // The current row moves to the other site after the panel opened; the clicks below must
        // still act on unit1 alone.
        m()->SetSelItem(LineOfSite(two));

        if (update) {
            fill(QStringLiteral("unit9"), QStringLiteral("81"), QStringLiteral("pw9"));
            m()->sitePanel()->cmdAddUpdate[1]->click();
        } else {
            m()->sitePanel()->cmdAddUpdate[0]->click();
        }
        QVERIFY(m()->sitePanel()->picLocation->isHidden());
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(one && two);
        QCOMPARE(two->HostPortIDx(), QStringLiteral("unit2:80"));
        QCOMPARE(two->accPW(), QStringLiteral("pw2"));
        QVERIFY(LineChecked(LineOfSite(two)));
        // Update moves unit1 to unit9:81 with pw9 and connects it; Cancel leaves unit1 as it was
        // and reconnects it, since it was connected before.
        const QString oneKey = update ? QStringLiteral("unit9:81") : QStringLiteral("unit1:80");
        QCOMPARE(one->HostPortIDx(), oneKey);
        QCOMPARE(one->accPW(), update ? QStringLiteral("pw9") : QStringLiteral("pw1"));
        QVERIFY(LineChecked(LineOfSite(one)));
    }

    // When the panel's site goes (File > Load of another workspace, Remove Location of it) the
    // panel closes without acting, and a load closes an Add panel too: no panel is left over sites
    // it does not belong to, the list is enabled again and the sites are as the file holds them.
    void panelClosesWithoutActingWhenItsSiteGoes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("update");
        QTest::newRow("File > Load under an update panel") << "load" << true;
        QTest::newRow("Remove Location of the panel's site") << "remove" << true;
        QTest::newRow("File > Load under an add panel") << "load" << false;
    }
    void panelClosesWithoutActingWhenItsSiteGoes()
    {
        QFETCH(QString, how);
        QFETCH(bool, update);
        // Answers the Load file dialog with the next path in answers, here the other workspace.
        FileDialogRecorder dialogs;
        dialogs.install();
        const auto noDialogs = qScopeGuard([] { FileDialogRecorder::uninstall(); });
        const QString first = WorkspaceFiles::folder() + QStringLiteral("/panel first.qvw");
        const QString other = WorkspaceFiles::folder() + QStringLiteral("/panel other.qvw");
        // first holds unit1 connected and unit2 disconnected; other holds only unit3,
        // disconnected.
        QVERIFY(WorkspaceFiles::writeRecords(first, {"[MainRect]", "[NEWHOST]unit1:80", "[HOST.CONNECTED]1",
                                                     "[NEWHOST]unit2:80", "[HOST.CONNECTED]0"}));
        QVERIFY(
            WorkspaceFiles::writeRecords(other, {"[MainRect]", "[NEWHOST]unit3:80", "[HOST.CONNECTED]0"}));
        SetWorkspaceFile(first);
        QVERIFY(ProcessWorkSpaceLoad());
        QVERIFY(LineChecked(FindSiteLine(QStringLiteral("unit1:80"))));
        m()->SetSelItem(FindSiteLine(QStringLiteral("unit1:80")));
        if (update) {
            m()->mnuUpdate_Click();
            QVERIFY(!LineChecked(FindSiteLine(QStringLiteral("unit1:80"))));
        } else {
            m()->mnuAdd_Click();
            fill(QStringLiteral("unit4"), QStringLiteral("80"), QStringLiteral("pw4"));
        }
        QVERIFY(m()->sitePanel()->picLocation->isVisible());
        QVERIFY(!m()->lstDisplay->isEnabled());
        // Emptied so the last check sees only what the load or removal logs, and requires that to
        // be nothing.
        EventList::instance()->clearRows();

        if (how == QLatin1String("load")) {
            dialogs.answers = {other};
            boxes.answer = MsgBox::No; // the first workspace's changes are not saved
            m()->mnuLoad->trigger();
            QCOMPARE(WorkspaceFile(), other);
        } else {
            // aboutToShow is emitted by hand because the menu is never opened; the removal then
            // targets unit1's row.
            m()->lstDisplay->setCurrentIndex(m()->IndexOf(FindSiteLine(QStringLiteral("unit1:80"))));
            emit m()->mnuLocations->aboutToShow();
            m()->mnuRemove->trigger();
        }
        QVERIFY(m()->sitePanel()->picLocation->isHidden());
        QVERIFY(m()->lstDisplay->isEnabled());
        // After a load only unit3 remains, after the removal only unit2; either way the remaining
        // site is unticked, so the closed panel reconnected nothing.
        const QString left =
            how == QLatin1String("load") ? QStringLiteral("unit3:80") : QStringLiteral("unit2:80");
        QCOMPARE(fx.rowCount(), 1);
        QCOMPARE(LineText(fx.row(0)), left);
        QVERIFY(!LineChecked(fx.row(0)));
        QCOMPARE(fx.eventMessages(), QStringList());
    }

    // Switching an open Update panel to Add drops the pending reconnect: Cancel of the Add leaves
    // the site offline although it was connected before.
    void switchingAnOpenUpdateToAddAndCancellingLeavesTheSiteOffline()
    {
        CreateLocation(QStringLiteral("unit"), QStringLiteral("80"), QStringLiteral("pwd"));
        m()->SetSelItem(fx.row(0));
        m()->mnuUpdate_Click();
        m()->mnuAdd_Click();
        m()->sitePanel()->cmdAddUpdate[0]->click();
        QVERIFY(!LineChecked(fx.row(0)));
    }

    // "UNIT" passes the panel's own checks; the lifecycle finds it matches the existing "unit",
    // shows its duplicate message, and the panel closes with the single row kept.
    void duplicateAddIsRefusedByTheLifecycleAndThePanelCloses()
    {
        CreateLocation(QStringLiteral("unit"), QStringLiteral("80"), QStringLiteral("pwd"));
        m()->mnuAdd_Click();
        fill(QStringLiteral("UNIT"), QStringLiteral("80"), QStringLiteral("abc"));
        m()->sitePanel()->cmdAddUpdate[1]->click();
        QCOMPARE(boxes.texts, QStringList{DuplicateHostMessage(QStringLiteral("UNIT"))});
        QCOMPARE(fx.rowCount(), 1);
        QVERIFY(!m()->sitePanel()->picLocation->isVisible());
    }

    // A site with no stored password: the first poll tick opens the panel with the password field
    // red (#FF0000 in its style sheet) and focused.
    void redPasswordFieldReturnsToNormal()
    {
        CreateLocation(QStringLiteral("unit"), QStringLiteral("80"), QString());
        tmrDownload_Timer(); // no password stored: the panel asks for it
        QVERIFY(m()->sitePanel()->picLocation->isVisible());
        QVERIFY(m()->sitePanel()->txtPW->styleSheet().contains(QStringLiteral("#FF0000")));
        QCOMPARE(QApplication::focusWidget(), m()->sitePanel()->txtPW);
        QTest::mouseClick(m()->sitePanel()->txtPW, Qt::LeftButton);
        QVERIFY(m()->sitePanel()->txtPW->styleSheet().isEmpty());

        // Closing the panel also takes the red away.
        m()->sitePanel()->cmdAddUpdate[0]->click();
        // The password is still empty, so the next tick opens the panel and turns the field red
        // again; a successful Update then clears the red as well.
        tmrDownload_Timer();
        QVERIFY(m()->sitePanel()->txtPW->styleSheet().contains(QStringLiteral("#FF0000")));
        fill(QStringLiteral("unit"), QStringLiteral("80"), QStringLiteral("pwd"));
        m()->sitePanel()->cmdAddUpdate[1]->click();
        QVERIFY(m()->sitePanel()->txtPW->styleSheet().isEmpty());
        QCOMPARE(MeterAt(0)->accPW(), QStringLiteral("pwd"));
    }

    void labelsAndTabOrder()
    {
        QCOMPARE(m()->sitePanel()->lblDisp[0]->text(), QStringLiteral("Host Address:"));
        QCOMPARE(m()->sitePanel()->lblDisp[1]->text(), QStringLiteral("Port:"));
        QCOMPARE(m()->sitePanel()->lblDisp[2]->text(), QStringLiteral("Password:"));
        QCOMPARE(m()->sitePanel()->txtPW->echoMode(), QLineEdit::Password);
        // The host field ends where it was designed to (80, 20, 197 x 21) and begins after its
        // label, whose font may need more room.
        const QRect host = m()->sitePanel()->txtHost->geometry();
        // Right 276 and bottom 40 come from the designed rectangle: 80 + 197 - 1 and 20 + 21 - 1.
        QCOMPARE(host.bottomRight(), QPoint(276, 40));
        // The left edge is the designed 80 unless the label's right edge plus one pixel and a
        // 2-pixel gap lies further right.
        QCOMPARE(host.left(), qMax(80, m()->sitePanel()->lblDisp[0]->geometry().right() + 1 + 2));
        QCOMPARE(m()->sitePanel()->cmdAddUpdate[1]->geometry(), QRect(192, 100, 85, 29));
        // Tab runs host, port, password, Cancel, Add.
        m()->mnuAdd_Click();
        QCOMPARE(QApplication::focusWidget(), m()->sitePanel()->txtHost);
        const QList<QWidget *> order{m()->sitePanel()->txtPort, m()->sitePanel()->txtPW,
                                     m()->sitePanel()->cmdAddUpdate[0], m()->sitePanel()->cmdAddUpdate[1]};
        // Each Tab goes to whichever widget has focus now, so a wrong step fails at that widget.
        for (QWidget *next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Cancel closes the Add panel without creating a site, so cleanup finds no rows.
        m()->sitePanel()->cmdAddUpdate[0]->click();
    }
};

QARN_TEST_MAIN(tst_SitePanel)
#include "tst_sitepanel.moc"
