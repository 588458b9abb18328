// The workspace loader's decision, as the program makes it (ProcessWorkSpaceLoad on a file, then
// ProcessWorkSpaceSave). Properties: a file that is refused changes nothing (the sites of the
// workspace in use stay, the file is not touched, and the next save goes to the workspace in use,
// not over it); a file that loads is saved into itself, and what was saved loads and saves back byte
// for byte (a workspace saved without a change keeps its bytes).
#include "../core/TestMainWindow.h"
#include "FuzzSupport.h"
#include "ProgramOptions.h"
#include "RequestLink.h"
#include "RequestObject.h"
#include "SiteState.h"
#include "WinTimer.h"
#include "WorkspaceSession.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modPoll.h"
#include "modSites.h"
#include "modWorkspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// The sites take request objects when they connect; these take every call and never answer.
class IdleRequestObject : public RequestObject
{
public:
    using RequestObject::RequestObject;
    bool HTTPReq_DOWNLOAD(const QString &, qint32, const QString &, qint32) override { return true; }
    bool HTTPReq_GET(const QString &, qint32, const QString &, const QString &, qint32) override
    {
        return true;
    }
};

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString sitesText()
{
    QStringList keys;
    for (const auto &m : ProgramSiteTable().sites())
        keys << (m ? m->HostPortIDx() : QStringLiteral("-"));
    return keys.join(QLatin1Char(','));
}

// The main window's rectangle as its hooks keep it: what a load applies, a save reads.
WindowRectParts g_mainRect{1200, 900, 9000, 6000};

struct Setup
{
    QString folder;
    QString inUse;
    QByteArray inUseBytes;
    Setup()
    {
        static QTemporaryDir dir;
        folder = dir.path();
        Options().setAppTitle(MakeAppTitle());
        Options().setSettingsFile(folder + QStringLiteral("/Settings.ini"));
        Options().setDataFolder(folder + QStringLiteral("/data"));
        QDir().mkpath(Options().DataFolder());
        SetRequestObjectFactory([](QObject *parent) { return new IdleRequestObject(parent); });
        InstallSiteLifecycle();
        static TestMainWindow window;
        window.rect = [] { return std::optional<WindowRectParts>(g_mainRect); };
        window.applyRect = [](const WindowRectParts &parts) {
            for (size_t i = 0; i < parts.size(); ++i)
                if (parts[i])
                    g_mainRect[i] = parts[i];
        };
        PollTimer()->setInterval(0);
        ProgramSiteTable().resetSites();
        // The workspace in use before each input: one site, as the program saved it.
        inUse = folder + QStringLiteral("/in-use.qvw");
        writeBytes(inUse, QByteArray());
        SetWorkspaceFile(inUse);
        CreateLocation(QStringLiteral("kept"), QStringLiteral("80"), QStringLiteral("pw kept"));
        ProcessWorkSpaceSave();
        inUseBytes = readBytes(inUse);
    }
};

// Loads a file as File > Load does, and tells whether it was taken.
bool load(const QString &path)
{
    SetWorkspaceFile(path);
    return ProcessWorkSpaceLoad();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Setup setup;
    const QByteArray bytes = fuzzBytes(data, size);
    // The windows of the sites a load let go are deleted when the event loop comes round, which a
    // fuzz run never does: the previous input's go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The workspace in use, as it was saved.
    writeBytes(setup.inUse, setup.inUseBytes);
    FUZZ_CHECK(load(setup.inUse), QStringLiteral("the workspace in use does not load"));
    const QString before = sitesText();

    const QString path = setup.folder + QStringLiteral("/opened.qvw");
    FUZZ_CHECK(writeBytes(path, bytes), QStringLiteral("cannot write the input"));
    if (!load(path)) {
        FUZZ_CHECK(WorkspaceFile() == setup.inUse,
                   QStringLiteral("refused, but the workspace file is ") + WorkspaceFile());
        FUZZ_CHECK(sitesText() == before, QStringLiteral("refused, but the sites are ") + sitesText());
        FUZZ_CHECK(ProcessWorkSpaceSave(), QStringLiteral("the workspace in use could not be saved"));
        FUZZ_CHECK(WorkspaceFile() == setup.inUse, QStringLiteral("saved to ") + WorkspaceFile());
        FUZZ_CHECK(readBytes(path) == bytes, QStringLiteral("the refused file was changed"));
        return 0;
    }

    FUZZ_CHECK(ProcessWorkSpaceSave(), QStringLiteral("a loaded workspace could not be saved"));
    FUZZ_CHECK(WorkspaceFile() == path, QStringLiteral("saved to ") + WorkspaceFile());
    const QByteArray saved = readBytes(path);
    const QString sites = sitesText();
    FUZZ_CHECK(load(path), QStringLiteral("what was saved does not load: ") + fuzzShown(saved));
    FUZZ_CHECK(sitesText() == sites,
               QStringLiteral("sites %1, after saving and loading %2").arg(sites, sitesText()));
    FUZZ_CHECK(ProcessWorkSpaceSave(), QStringLiteral("the saved workspace could not be saved again"));
    const QByteArray again = readBytes(path);
    FUZZ_CHECK(again == saved,
               QStringLiteral("saved %1\nsaved again %2").arg(fuzzShown(saved, 400), fuzzShown(again, 400)));
    return 0;
}
