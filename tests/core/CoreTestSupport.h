// Shared pieces of the site-core tests, headless: a private home for the per-user folders, a
// scripted request object that records every call and completes it when the test says so, message
// boxes answered by the test, and a fixture with a fresh site table, poll timer and event list.
#pragma once
#include "EventList.h"
#include "INETThread.h"
#include "IniFile.h"
#include "ProgramOptions.h"
#include "RequestLink.h"
#include "RequestObject.h"
#include "SiteEvents.h"
#include "SiteState.h"
#include "SystemServices.h"
#include "WinTimer.h"
#include "WorkspaceSession.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modOptions.h"
#include "modPoll.h"
#include "modSites.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Points the per-user folders at a temporary home before anything reads them.
inline QTemporaryDir &testHome()
{
    static QTemporaryDir home;
    return home;
}

inline void setUpTestHome()
{
    const QString h = testHome().path();
    for (const char *d : {"data", "config", "runtime"})
        QDir().mkpath(h + QLatin1Char('/') + QLatin1String(d));
    QFile::setPermissions(h + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_DATA_HOME", (h + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (h + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (h + QStringLiteral("/runtime")).toLocal8Bit());
    qputenv("HOME", h.toLocal8Bit());
}

// The entry point of a headless test: no window system at all.
#define QARN_CORE_TEST_MAIN(TestClass)                                                                       \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        setUpTestHome();                                                                                     \
        QCoreApplication app(argc, argv);                                                                    \
        InstallSiteLifecycle();                                                                              \
        TestClass tc;                                                                                        \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

// A request object whose calls the test answers.
class ScriptedRequestObject : public RequestObject
{
public:
    struct Call
    {
        bool command = false;
        QString host;
        qint32 port = 0;
        QString file;
        QString request;
        qint32 timeOut = 0;
    };
    using RequestObject::RequestObject;

    bool HTTPReq_DOWNLOAD(const QString &sHost, qint32 lPort, const QString &sFile, qint32 lTimeOut) override
    {
        ++offers;
        if (busy)
            return false;
        busy = true;
        calls.append({false, sHost, lPort, sFile, QString(), lTimeOut});
        return true;
    }
    bool HTTPReq_GET(const QString &sHost, qint32 lPort, const QString &sFile, const QString &sRequest,
                     qint32 lTimeOut) override
    {
        ++offers;
        if (busy)
            return false;
        busy = true;
        calls.append({true, sHost, lPort, sFile, sRequest, lTimeOut});
        return true;
    }
    // Completes the call in flight with this answer (and, when given, an HTTP status).
    void complete(const QString &answer, int httpStatus = 0)
    {
        Q_ASSERT(busy && !calls.isEmpty());
        const Call c = calls.last();
        setHttpStatus(httpStatus);
        const QPointer<ScriptedRequestObject> self(this); // the handler may unload the site
        if (c.command)
            emit RequestComplete(c.host, c.port, c.file, c.request, answer);
        else
            emit DownloadComplete(c.host, c.port, c.file, answer);
        if (self)
            busy = false;
    }

    QList<Call> calls;
    int offers = 0;
    bool busy = false;
};

// Every request object created while installed is a scripted one, kept in `objects`.
struct ScriptedFactory
{
    QList<QPointer<ScriptedRequestObject>> objects;
    void install()
    {
        SetRequestObjectFactory([this](QObject *parent) {
            auto *o = new ScriptedRequestObject(parent);
            objects.append(o);
            return o;
        });
    }
    static void uninstall() { SetRequestObjectFactory({}); }
};

// Message boxes answered at once (with `answer`), their texts kept.
struct MessageBoxRecorder
{
    QStringList texts;
    QStringList titles;
    QList<MsgBox::StandardButtons> buttons;
    // The buttons' own captions, "|" between them, in the order the box gave them; empty for a box
    // of standard buttons.
    QStringList captions;
    MsgBox::StandardButton answer = MsgBox::Ok;
    // Answers the boxes that carry their own captions in turn, by caption (none left: `answer`).
    QStringList captionAnswers;
    void install()
    {
        MsgBox::setCaptionedHandler([this](MsgBox::Icon, const QString &title, const QString &text,
                                           MsgBox::StandardButtons offered, const MsgBox::Captions &named) {
            titles << title;
            texts << text;
            buttons << offered;
            QStringList shown;
            for (const MsgBox::Caption &c : named)
                shown << c.text;
            captions << shown.join(QLatin1Char('|'));
            if (!named.isEmpty() && !captionAnswers.isEmpty()) {
                const QString pick = captionAnswers.takeFirst();
                for (const MsgBox::Caption &c : named)
                    if (c.text == pick)
                        return c.button;
            }
            return answer;
        });
    }
    static void uninstall() { MsgBox::setHandler({}); }
    void clear()
    {
        texts.clear();
        titles.clear();
        buttons.clear();
        captions.clear();
    }
};

// The event list as "source | message" lines.
inline QStringList eventListLines()
{
    QStringList out;
    for (const EventListRow &r : EventList::instance()->rows())
        out << r.src + QStringLiteral(" | ") + r.msg;
    return out;
}

// Program state for one headless test: paths in the private home, the placeholder table, the poll
// timer as start-up leaves it before the interval is set, and an empty event list.
struct SiteFixture
{
    void setUp()
    {
        Options().setAppTitle(MakeAppTitle());
        Options().setSettingsFile(ProgramFolder() + QStringLiteral("/Settings.ini"));
        Options().setDataFolder(ProgramFolder() + QStringLiteral("/data"));
        QDir().mkpath(Options().DataFolder());
        Options().setAppClosing(false);
        Options().setForceConnect(false);
        SetWorkspaceFile(QString());
        SetWorkspaceModified(false);
        // No workspace loaded or saved yet, as at a start.
        WorkspaceSession::instance().pathInUse.clear();
        WorkspaceSession::instance().pathChosen.clear();
        WorkspaceSession::instance().stampInUse = {};
        PollIndex = 0;
        PollTimer()->setInterval(0);
        PollTimer()->setEnabled(true);
        EventList::instance()->clearRows();
        ProgramSiteTable().resetSites();
    }
    void tearDown()
    {
        ProgramSiteTable().discardSites();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Options().setAppClosing(false);
        Options().setForceConnect(false);
        PollTimer()->setInterval(0);
    }
    // The main list's lines, in their order.
    static int rowCount()
    {
        int n = 0;
        for (const auto &s : ProgramSiteTable().sites())
            n += s && s->Line.present ? 1 : 0;
        return n;
    }
    static SiteLine *row(int i)
    {
        for (const auto &s : ProgramSiteTable().sites())
            if (s && s->Line.present && i-- == 0)
                return &s->Line;
        return nullptr;
    }
    static QStringList eventMessages() { return eventListLines(); }
    // How many event-list lines hold the given text.
    static int countInEventList(const QString &part)
    {
        int n = 0;
        for (const QString &line : eventListLines())
            n += line.contains(part) ? 1 : 0;
        return n;
    }
};

// Page text: each line followed by CR LF, so the split gives one more (empty) element.
inline QString pageText(const QStringList &lines)
{
    QString s;
    for (const QString &l : lines)
        s += l + QStringLiteral("\r\n");
    return s;
}

inline QString errorLogText()
{
    QFile f(ErrorLogFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll());
}

// The entries of the error log, without their version and time.
inline QStringList errorLogEntries()
{
    static const QRegularExpression stamp(QStringLiteral("^\\d+\\.\\d+\\.\\d+ \\d{6} \\d{4} "));
    QStringList out;
    for (const QString &l : errorLogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (stamp.match(l).hasMatch())
            out << QString(l).remove(stamp);
    return out;
}

// Starts the site core headless as the program's start-up does (paths, site table, options, the
// poll timer every scanInterval ms), without any window.
inline bool StartCore(int scanInterval)
{
    Options().setAppTitle(MakeAppTitle());
    Options().setSettingsFile(ProgramFolder() + QStringLiteral("/Settings.ini"));
    Options().setDataFolder(ProgramFolder() + QStringLiteral("/data"));
    QDir().mkpath(Options().DataFolder());
    if (!IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("ScanInterval"),
                              QString::number(scanInterval), Options().SettingsFile()))
        return false;
    ProgramSiteTable().resetSites();
    Options().readConnectionOptions();
    PollIndex = 0;
    PollTimer()->setEnabled(true);
    PollTimer()->setInterval(Options().ScanInterval());
    return true;
}

// Ends what StartCore started.
inline void EndCore()
{
    PollTimer()->setInterval(0);
    ProgramSiteTable().discardSites();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
