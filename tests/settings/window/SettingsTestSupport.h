// Shared pieces of the settings window's tests: its controls by name, typing into a box as the
// operator does, the queue of a site as a list of requests, and a main window with one site whose
// requests a scripted request object answers.
#pragma once
#include "../../app/AppTestSupport.h"
#include "SettingsPage.h"
#include "Twips.h"
#include "frmSettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

template <typename T = QWidget> T *control(const QString &name)
{
    frmSettings *w = frmSettings::Current();
    T *c = w ? w->findChild<T *>(name) : nullptr;
    if (!c)
        qWarning("no control %s", qPrintable(name));
    return c;
}
inline QLineEdit *box(const QString &name)
{
    return control<QLineEdit>(name);
}
inline QPushButton *button(const QString &name)
{
    return control<QPushButton>(name);
}
inline QCheckBox *check(const QString &name)
{
    return control<QCheckBox>(name);
}

// Replaces a box's text by typing, as the operator does (select all, then the keys).
inline void typeInto(QLineEdit *b, const QString &text)
{
    b->setFocus();
    b->selectAll();
    if (text.isEmpty())
        QTest::keyClick(b, Qt::Key_Delete);
    else
        QTest::keyClicks(b, text);
}

// The requests in a site's queue: the page name, or the query of a command.
inline QStringList queuedRequests(const QString &key)
{
    QStringList out;
    if (SiteState *s = MeterAt(Host2Index(key)))
        for (const QString &r : s->QueObj()->Queue()) {
            const QStringList f = r.split(QChar(8));
            out << (f[0] == QLatin1String("GET") ? f[3] : f[0]);
        }
    return out;
}

// A widget's rectangle in twips, relative to its parent.
inline QRect twipsRect(const QWidget *w)
{
    const QRect r = w->geometry();
    return {r.x() * Twips::PerPixel, r.y() * Twips::PerPixel, r.width() * Twips::PerPixel,
            r.height() * Twips::PerPixel};
}

// What a settings-window test installs once: the scripted request objects, the message boxes
// answered by the test, and the program's windows.
inline void InstallSettingsTestServices(ScriptedFactory &factory, MessageBoxRecorder &boxes)
{
    factory.install();
    boxes.install();
    InstallProgramWindows();
}

// A main window with the site "unit1:80" (added by addSite), its requests answered by a scripted
// request object (ScriptedFactory installed by the test).
struct SettingsWindowFixture : MainFixture
{
    const QString key = QStringLiteral("unit1:80");

    SiteState *site() const { return MeterAt(Host2Index(key)); }
    LocationRecord *record() const { return LocationAt(Host2Index(key)); }
    INETThread *queue() const { return site()->QueObj(); }

    // A connected site logged in at this level, the current row of the main list.
    void addSite(qint16 level)
    {
        CreateLocation(QStringLiteral("unit1"), QStringLiteral("80"), QStringLiteral("adm"));
        site()->setAccLevel(level);
        select(rowCount() - 1);
        QCOMPARE(LineText(main->SelItem()), key);
    }
    // The operator picks the row and opens the Hosts menu.
    void select(int row)
    {
        main->lstDisplay->setCurrentIndex(item(row));
        emit main->mnuLocations->aboutToShow();
    }
    frmSettings *open()
    {
        main->mnuSettings->trigger();
        return frmSettings::Current();
    }
    // Closes the settings window when it is open, lets it go, then ends the main window.
    void tearDown()
    {
        if (frmSettings *w = frmSettings::Current())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainFixture::tearDown();
    }
    // Sends and answers every request of the site's queue, running beforeLast before the last.
    void drain(const std::function<void()> &beforeLast = {})
    {
        auto *unit = static_cast<ScriptedRequestObject *>(queue()->LocationThread());
        while (!queue()->Queue().isEmpty()) {
            if (!unit->busy)
                queue()->tmrQueProc_Timer();
            QVERIFY(unit->busy);
            if (queue()->Queue().size() == 1 && beforeLast)
                beforeLast();
            unit->complete(QStringLiteral("OK"));
        }
    }
};
