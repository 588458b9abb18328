// Shared pieces of the site-core tests: a private home for the per-user folders, a scripted
// request object that records every call and completes it when the test says so, and a fixture
// with a main window and a fresh site table.
#pragma once
#include "INETThread.h"
#include "IniFile.h"
#include "RequestObject.h"
#include "SingleInstance.h"
#include "SystemServices.h"
#include "frmMain.h"
#include "frmMeter.h"
#include "modMain.h"
#include "modSites.h"
#include "modStartup.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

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

#define QARN_TEST_MAIN(TestClass)                                                                            \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        setUpTestHome();                                                                                     \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                             \
        QApplication app(argc, argv);                                                                        \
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
        const QPointer<ScriptedRequestObject> self(this); // the handler may unload the window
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

// Message boxes answered at once, their texts kept.
struct MessageBoxRecorder
{
    QStringList texts;
    QStringList titles;
    void install()
    {
        MsgBox::setHandler([this](QMessageBox::Icon, const QString &title, const QString &text,
                                  QMessageBox::StandardButtons) {
            titles << title;
            texts << text;
            return QMessageBox::Ok;
        });
    }
    static void uninstall() { MsgBox::setHandler({}); }
};

// Program state for one test: paths in the private home, a main window and the placeholder table.
struct SiteFixture
{
    QPointer<frmMain> main;
    void setUp()
    {
        AppTitle = MakeAppTitle();
        SettingsFile = ProgramFolder() + QStringLiteral("/Settings.ini");
        DataFolder = ProgramFolder() + QStringLiteral("/data");
        QDir().mkpath(DataFolder);
        AppClosing = false;
        ForceConnect = false;
        WorkspaceFile.clear();
        WorkspaceModified = false;
        CreateSiteTable();
        main = new frmMain();
    }
    void tearDown()
    {
        DiscardSiteTable();
        delete main;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppClosing = false;
        ForceConnect = false;
    }
    int rowCount() const { return main->lstDisplay->topLevelItemCount(); }
    QTreeWidgetItem *row(int i) const { return main->lstDisplay->topLevelItem(i); }
    QStringList eventMessages() const
    {
        QStringList out;
        for (int i = 0; i < main->lstLog->topLevelItemCount(); ++i)
            out << main->lstLog->topLevelItem(i)->text(1) + QStringLiteral(" | ") +
                       main->lstLog->topLevelItem(i)->text(2);
        return out;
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

// Starts the program headless as its entry point does, polling every scanInterval ms.
inline bool StartProgram(int scanInterval)
{
    SettingsFile = ProgramFolder() + QStringLiteral("/Settings.ini");
    return IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("ScanInterval"),
                                QString::number(scanInterval), SettingsFile) &&
           Main(QString()) && MainForm();
}

// Ends what StartProgram started: the main window, the site table and the instance lock.
inline void EndProgram()
{
    if (frmMain *f = MainForm())
        delete f;
    DiscardSiteTable();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SingleInstance::release();
}
