#include "modWorkspace.h"

#include "DataProtection.h"
#include "EmailSettings.h"
#include "EventList.h"
#include "FileSave.h"
#include "MainWindowPort.h"
#include "ProgramOptions.h"
#include "SiteEvents.h"
#include "SiteParts.h"
#include "SystemServices.h"
#include "Twips.h"
#include "WinTimer.h"
#include "WorkspaceFileCheck.h"
#include "WorkspaceFormat.h"
#include "WorkspaceRecords.h"
#include "WorkspaceSession.h"
#include "modHelpers.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modPoll.h"
#include "modSites.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

const TrapSite LoadSite{QStringLiteral("ProcessWorkSpaceLoad"), QStringLiteral("Module"),
                        QStringLiteral("modMain")};
const TrapSite SaveSite{QStringLiteral("ProcessWorkSpaceSave"), QStringLiteral("Module"),
                        QStringLiteral("modMain")};

// Records read between two passes of the event loop while a file loads.
constexpr int RecordsPerYield = 8;
WorkspaceSession &session()
{
    return WorkspaceSession::instance();
}

QString absolutePath(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

void reportFailure(const TrapSite &site, int number, const QString &description, int line,
                   const QString &eventText)
{
    TrapError(number, description, site.procedure, site.kind, site.object, line);
    PrintMsg(QStringLiteral("ERROR"), eventText);
}

WorkspaceRect twipsOf(const QRect &pixels)
{
    return {Twips::fromPixels(pixels.x()), Twips::fromPixels(pixels.y()), Twips::fromPixels(pixels.width()),
            Twips::fromPixels(pixels.height())};
}

// A site window's outer rectangle with the given parts put in; a missing part leaves that coordinate
// as it is. The size is the outer size (frame included) and never below 0.
QRect mergedFrame(const QRect &frame, const WorkspaceRect &parts)
{
    auto pick = [](const std::optional<qint32> &twips, int current) {
        return twips ? Twips::toPixels(*twips) : current;
    };
    QRect r = frame;
    if (parts[0] || parts[1])
        r.moveTopLeft(QPoint(pick(parts[0], frame.x()), pick(parts[1], frame.y())));
    if (parts[2] || parts[3])
        r.setSize(QSize(qMax(0, pick(parts[2], frame.width())), qMax(0, pick(parts[3], frame.height()))));
    return r;
}

bool anyPart(const WorkspaceRect &rect)
{
    return rect[0] || rect[1] || rect[2] || rect[3];
}

// --- The file in use -------------------------------------------------------------------------

// The save would write over the workspace in use, which the operator has not confirmed, and another
// program has changed it: how it changed. Empty when the save may go on.
QString changedElsewhere(const QString &target)
{
    const QString absolute = absolutePath(target);
    const WorkspaceFileStamp &stamp = session().stampInUse;
    if (absolute != session().pathInUse || absolute == session().pathChosen || stamp.size < 0 ||
        !FileExists(target))
        return {};
    return WorkspaceFileChange(target, stamp);
}

// --- Saving ---------------------------------------------------------------------------------

// An existing file is written over only when it is the workspace in use or holds nothing (a file
// that Save As has just created or emptied); any other file is not this workspace's.
bool mayWriteOver(const QString &path)
{
    if (!FileExists(path))
        return false;
    const QString absolute = absolutePath(path);
    return absolute == session().pathInUse || absolute == session().pathChosen || QFileInfo(path).size() == 0;
}

// Where a save goes when WorkspaceFile is not to be written: "Untitled.qvw" in the data folder or the
// next of its numbered names. A name is taken when no file has it, when its file holds no site, or
// when its file is the one the last run saved (Settings.ini names it) and this save holds sites too:
// a start without a workspace saves there again instead of leaving a new file at every run, but a
// run that ends without a site never writes over the sites the run before saved. A fresh name
// protects any other file that holds sites, and a file that is not a workspace at all.
QString fallbackWorkspaceFile(bool savingSites)
{
    const QString lastSaved =
        absolutePath(ReadIniString(QStringLiteral("QarnGUI"), QStringLiteral("LoadLASTFILE")));
    const QString untitled = Options().DataFolder() + QStringLiteral("/Untitled.qvw");
    return GetNextAvailFile(untitled, [&](const QString &path) {
        if (!FileExists(path))
            return true;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.readAll();
        if (!LooksLikeWorkspace(bytes))
            return false;
        return CountWorkspaceSites(bytes) == 0 || (savingSites && absolutePath(path) == lastSaved);
    });
}

// What a save writes, with the site of each entry of data.sites.
struct GatheredWorkspace
{
    WorkspaceData data;
    std::vector<QPointer<SiteState>> sites;
};

GatheredWorkspace gatherWorkspace()
{
    GatheredWorkspace gathered;
    WorkspaceData &data = gathered.data;
    data.mainRect = MainWindowRect();
    // Open windows write where they stand into their sites.
    emit SiteEvents::instance()->aboutToSaveWorkspace();

    const SiteTable &table = ProgramSiteTable();
    // Connected is the check box of the first row whose text equals the key without regard to case;
    // for a site that a window holds offline, the state it had before.
    QHash<QString, bool> checked;
    for (const QPointer<SiteState> &site : table.sites()) {
        if (!site || !site->Line.present)
            continue;
        const QString key = LineText(&site->Line).toCaseFolded();
        if (!checked.contains(key))
            checked.insert(key, LineChecked(&site->Line));
    }

    // A copy of the list: the windows hidden here are told so through signals.
    const QList<QPointer<SiteState>> sites = table.sites();
    for (const QPointer<SiteState> &element : sites) {
        SiteState *meter = element;
        if (!meter)
            continue;
        const LocationRecord *rec = meter->Record();
        const QString key = meter->HostPortIDx();
        if (key.isEmpty() || key == QLatin1String("REMOVEME")) {
            if (meter->IsLoaded()) {
                if (SiteLogSchedule *log = ExistingSitePart<SiteLogSchedule>(meter))
                    log->SetLoggingParams(false, 0);
                if (SiteNotification *notification = ExistingSitePart<SiteNotification>(meter))
                    notification->setNotificationTimerEnabled(false);
            }
            if (SiteWindowState *window = ExistingSitePart<SiteWindowState>(meter))
                window->setWindowVisible(false);
            continue;
        }
        WorkspaceSite site;
        site.key = key;
        site.NotifyInfo = rec->NotifyInfo;
        site.Logging = rec->Logging;
        site.accPW = meter->accPW();
        site.accPWKept = meter->KeptPW;
        site.accPWStored = meter->StoredPW;
        site.connected = meter->ConnectedBeforeHold.value_or(checked.value(key.toCaseFolded(), false));
        const SiteWindowState *window = ExistingSitePart<SiteWindowState>(meter);
        site.detailedOn = window && window->WindowVisible();
        if (site.detailedOn)
            site.detailedRect = twipsOf(window->WindowFrame());
        data.sites.push_back(std::move(site));
        gathered.sites.emplace_back(meter);
    }

    data.email = Options().EmailSettings();
    data.authUNKept = session().authUNKept;
    data.authPWKept = session().authPWKept;
    data.authUNStored = session().authUNStored;
    data.authPWStored = session().authPWStored;
    return gathered;
}

// --- Loading --------------------------------------------------------------------------------

// A file that cannot be read, or is not a workspace, is not loaded and must not be saved over:
// the user is told and WorkspaceFile goes back to the workspace in use (or to the start-up name).
void refuseUnreadable(const QString &path, const QString &reason)
{
    const QString text = QStringLiteral("The workspace file \"") + path +
                         QStringLiteral("\" could not be read (") + reason +
                         QStringLiteral("). It was not loaded and will not be saved over.");
    reportFailure(LoadSite, 75, reason, __LINE__, text);
    if (absolutePath(path) == session().pathInUse)
        session().pathInUse.clear();
    SetWorkspaceFile(session().pathInUse.isEmpty() ? ProgramFolder() + QStringLiteral("/Untitled.qvw")
                                                   : session().pathInUse);
    UpdateMainCaption();
    MsgBox::show(MsgBox::Warning, Options().AppTitle(), text);
}

// Tells once, in the event list and the error log, which stored secrets this user cannot read.
void reportUnreadableSecrets(const WorkspaceData &data)
{
    QStringList fresh;
    auto consider = [&fresh](const QString &name, const QString &kept) {
        if (kept.isEmpty() || session().reportedUnreadable.contains(name + QChar(3) + kept))
            return;
        session().reportedUnreadable.insert(name + QChar(3) + kept);
        fresh << name;
    };
    for (const WorkspaceSite &site : data.sites)
        consider(site.key, site.accPWKept);
    consider(QStringLiteral("SMTP user name"), data.authUNKept);
    consider(QStringLiteral("SMTP password"), data.authPWKept);
    if (fresh.isEmpty())
        return;
    QString names = fresh.mid(0, 5).join(QStringLiteral(", "));
    if (fresh.size() > 5)
        names += QStringLiteral(" and ") + QString::number(fresh.size() - 5) + QStringLiteral(" more");
    const QString text = QStringLiteral("Stored passwords that this user cannot read were kept unchanged (") +
                         names + QStringLiteral("); enter them again where needed.");
    WriteErrorLog(text);
    PrintMsg(QStringLiteral("ERROR"), text);
}

// Tells once per load which kinds of records the file holds that this program does not know: they
// are skipped and the next save does not write them again.
void reportUnknownRecords(const QString &path, const QByteArray &bytes)
{
    const UnknownRecords unknown = FindUnknownRecords(bytes);
    if (unknown.count == 0)
        return;
    QString kinds = unknown.kinds.mid(0, 5).join(QStringLiteral(", "));
    if (unknown.kinds.size() > 5)
        kinds += QStringLiteral(" and %1 more kinds").arg(unknown.kinds.size() - 5);
    const QString text =
        QStringLiteral("The workspace file \"%1\" holds %2 record(s) of kinds this program does not "
                       "know (%3); they were skipped and will not be saved again.")
            .arg(path)
            .arg(unknown.count)
            .arg(kinds);
    WriteErrorLog(text);
    PrintMsg(QStringLiteral("ERROR"), text);
}

// Puts what one record read into the program. The current site is held, and checked at every
// record: a handler running between two records may rebuild the table.
class LoadTarget
{
public:
    void apply(const WorkspaceData &data, const AppliedRecord &applied)
    {
        const WsKey key = *applied.key;
        if (key == WsKey::MainRect) {
            ApplyMainWindowRect(applied.rect);
            return;
        }
        if (key == WsKey::NewHost) {
            startSite(data.sites.back().key);
            return;
        }
        if (!IsSiteKey(key)) {
            Options().setEmailSettings(data.email);
            session().authUNKept = data.authUNKept;
            session().authPWKept = data.authPWKept;
            session().authUNStored = data.authUNStored;
            session().authPWStored = data.authPWStored;
            return;
        }
        applySite(data.sites.back(), key, applied);
    }

    // Visits the rows from the first to the last: a row tagged "1" is connected, every other one
    // disconnected. The tags are the loader's own, kept by site (a row's own state would be shown at
    // every record).
    void connectTaggedRows() const
    {
        QHash<const SiteState *, bool> connect;
        for (const auto &[site, tag] : m_tags)
            if (site)
                connect.insert(site, tag == QLatin1String("1"));
        const QList<QPointer<SiteState>> sites = ProgramSiteTable().sites();
        for (const QPointer<SiteState> &element : sites) {
            SiteState *site = element;
            if (!site || !site->Line.present)
                continue;
            if (connect.value(site, false))
                ConnectLocation(&site->Line);
            else
                DisconnectLocation(&site->Line);
        }
    }

private:
    void startSite(const QString &key)
    {
        m_site = ProgramSiteTable().appendSite();
        m_site->setHostPortIDx(key);
        AddSiteLine(m_site, key);
        m_tags.emplace_back(m_site, QString());
    }

    void applySite(const WorkspaceSite &site, WsKey key, const AppliedRecord &applied)
    {
        SiteState *window = m_site;
        if (!SiteInTable(window))
            return; // the site went away while other work ran between two records
        LocationRecord *rec = window->Record();
        switch (key) {
        case WsKey::AccPW:
            window->setAccPW(site.accPW);
            window->KeptPW = site.accPWKept;
            window->StoredPW = site.accPWStored;
            break;
        case WsKey::Connected:
            if (!m_tags.empty())
                m_tags.back().second = site.connected ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case WsKey::DetailedOn:
            window->Load();
            if (SiteWindowState *place = SitePartOf<SiteWindowState>(window))
                place->setWindowVisible(site.detailedOn);
            break;
        case WsKey::DetailedRect:
            if (anyPart(applied.rect)) {
                window->Load();
                if (SiteWindowState *place = SitePartOf<SiteWindowState>(window))
                    place->setWindowFrame(mergedFrame(place->WindowFrame(), applied.rect));
            }
            break;
        default:
            rec->NotifyInfo = site.NotifyInfo;
            rec->Logging = site.Logging;
            break;
        }
    }

    QPointer<SiteState> m_site;
    // Each site the file added, with its tag: "1" or "0" from [HOST.CONNECTED], empty without one.
    std::vector<std::pair<QPointer<SiteState>, QString>> m_tags;
};

// The views know when a file is being read into the table (the main list, for one, does not redraw
// meanwhile).
class LoadAnnounced
{
public:
    LoadAnnounced() { emit SiteEvents::instance()->workspaceLoadStarted(); }
    ~LoadAnnounced() { emit SiteEvents::instance()->workspaceLoadFinished(); }
};

struct LoadingFlag
{
    LoadingFlag() { session().loading = true; }
    ~LoadingFlag() { session().loading = false; }
};

// Reads a workspace file whole into bytes and checks it; the reason it cannot be loaded, or empty.
QString readWorkspaceFile(const QString &path, QByteArray &bytes)
{
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return file.errorString();
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return file.errorString();
    }
    if (!LooksLikeWorkspace(bytes))
        return QStringLiteral("not a workspace file");
    // A damaged file is refused whole: what a cut or a changed length leaves would be read as
    // other sites, and a save would then write that over what can still be recovered.
    if (const auto damage = FindWorkspaceDamage(bytes))
        return QStringLiteral("record %1 at byte %2 %3")
            .arg(damage->record)
            .arg(damage->offset)
            .arg(damage->what);
    // A file of more sites than the table can index is refused whole before anything of it is
    // built.
    const qsizetype sites = CountWorkspaceSites(bytes);
    if (sites > MaxSites)
        return QStringLiteral("it names %1 sites; at most %2 are supported").arg(sites).arg(MaxSites);
    return {};
}

// Reads the records of a checked file into data and the program; false when the program closed
// meanwhile.
bool readRecords(const QByteArray &bytes, WorkspaceData &data, LoadTarget &target)
{
    // The secrets of every site are read with one look-up of the key file.
    const DataProtection::KeyScope oneKeyLookUp;
    WorkspaceRecordReader reader(bytes);
    int sinceYield = 0;
    while (!reader.atEnd()) {
        const AppliedRecord applied = reader.applyNext(data);
        if (applied.key)
            target.apply(data, applied);
        // Timers and completions run between records, as in every long piece of work here: every
        // few records, so that a file of many sites does not pay an event-loop pass for each one.
        if (++sinceYield >= RecordsPerYield) {
            sinceYield = 0;
            QCoreApplication::processEvents();
        }
        if (Options().AppClosing())
            return false;
    }
    return true;
}

} // namespace

bool ProcessWorkSpaceSave()
{
    WorkspaceSaveResult &result = session().lastSave;
    const auto fail = [&result](WorkspaceSaveResult::Outcome outcome, const QString &file,
                                const QString &reason) {
        result = {outcome, file, reason};
        return false;
    };
    if (session().loading) {
        reportFailure(SaveSite, 75, QStringLiteral("The workspace is being loaded"), __LINE__,
                      QStringLiteral("The workspace was not saved while it was being loaded."));
        return fail(WorkspaceSaveResult::Failed, WorkspaceFile(), QStringLiteral("it is being loaded"));
    }

    const GatheredWorkspace gathered = gatherWorkspace();
    QString target = WorkspaceFile();
    if (!mayWriteOver(target)) {
        target = fallbackWorkspaceFile(!gathered.data.sites.empty());
        if (target.isEmpty()) {
            const QString untitled = Options().DataFolder() + QStringLiteral("/Untitled.qvw");
            reportFailure(SaveSite, 58, QStringLiteral("File already exists"), __LINE__,
                          QStringLiteral("The workspace was not saved: no free name for Untitled.qvw in ") +
                              Options().DataFolder() + QLatin1Char('.'));
            return fail(WorkspaceSaveResult::Failed, untitled, QStringLiteral("no free name in its folder"));
        }
    }
    if (const QString change = changedElsewhere(target); !change.isEmpty()) {
        fail(WorkspaceSaveResult::ChangedElsewhere, target, change);
        reportFailure(SaveSite, 75, QStringLiteral("Changed by another program"), __LINE__,
                      WorkspaceSaveText(result));
        return false;
    }

    const BuiltWorkspace built = BuildWorkspaceBytes(gathered.data);
    const QByteArray &bytes = built.bytes;

    const FileSave::Result saved = FileSave::write(target, bytes);
    if (!saved.ok()) {
        fail(WorkspaceSaveResult::Failed, target, saved.error);
        reportFailure(SaveSite, 75, saved.error, __LINE__, WorkspaceSaveText(result));
        return false;
    }
    session().stampInUse = WorkspaceFileStampOf(bytes);
    result = {WorkspaceSaveResult::Saved, target, QString()};

    // What the file now holds is what a later save keeps when a password cannot be protected then.
    for (size_t i = 0; i < gathered.sites.size() && i < built.sitePasswords.size(); ++i)
        if (SiteState *site = gathered.sites[i])
            site->StoredPW = built.sitePasswords[i];
    session().authUNStored = built.authUN;
    session().authPWStored = built.authPW;

    SetWorkspaceFile(target);
    session().pathInUse = absolutePath(target);
    session().pathChosen.clear();
    session().startRefused = false;
    // A password that could not be stored leaves the workspace marked modified.
    SetWorkspaceModified(!built.notStored.isEmpty());
    UpdateMainCaption();
    if (!built.notStored.isEmpty())
        reportFailure(
            SaveSite, 75, QStringLiteral("Passwords cannot be protected for this user"), __LINE__,
            QStringLiteral("The workspace was saved, but these passwords could not be protected for this "
                           "user and were not stored: ") +
                built.notStored.join(QStringLiteral(", ")) +
                QStringLiteral(". The file keeps the values it held before (see the key file ") +
                DataProtection::keyFilePath() + QStringLiteral(")."));
    return true;
}

const WorkspaceSaveResult &LastWorkspaceSave()
{
    return session().lastSave;
}

QString WorkspaceSaveText(const WorkspaceSaveResult &result)
{
    const QString file = QLatin1Char('"') + result.file + QLatin1Char('"');
    switch (result.outcome) {
    case WorkspaceSaveResult::Saved:
        return QStringLiteral("The workspace was saved to ") + file + QLatin1Char('.');
    case WorkspaceSaveResult::ChangedElsewhere:
        return QStringLiteral("The workspace file ") + file +
               QStringLiteral(
                   " was changed by another program since this program loaded or last saved it (") +
               result.reason + QStringLiteral("); it was not saved over.");
    case WorkspaceSaveResult::Failed:
        break;
    }
    if (result.reason.isEmpty())
        return QStringLiteral("The workspace could not be saved to ") + file + QLatin1Char('.');
    return QStringLiteral("The workspace could not be saved to ") + file + QStringLiteral(" (") +
           result.reason + QStringLiteral("); the file was left as it was.");
}

void ChooseWorkspaceFile(const QString &path)
{
    session().pathChosen = absolutePath(path);
}

bool ProcessWorkSpaceLoad()
{
    if (session().loading)
        return false;
    const QString path = WorkspaceFile();

    QByteArray bytes;
    const QString reason = readWorkspaceFile(path, bytes);
    if (!reason.isEmpty()) {
        refuseUnreadable(path, reason);
        return false;
    }
    const WorkspaceFileStamp stamp = WorkspaceFileStampOf(bytes);

    const LoadingFlag loading;
    SiteTable &table = ProgramSiteTable();
    table.discardSites();
    Options().setEmailSettings(DefaultEmailSettings());
    session().clearCredentials();
    const LoadAnnounced announced;

    WorkspaceData data;
    LoadTarget target;
    if (!readRecords(bytes, data, target)) {
        // The program closed meanwhile: what was built is let go with the rest.
        table.discardSites();
        return false;
    }

    target.connectTaggedRows();
    if (table.siteCount() == 0)
        table.resetSites();
    PollTimer()->setEnabled(true);
    SetWorkspaceModified(false);
    session().pathInUse = absolutePath(path);
    session().stampInUse = stamp;
    session().startRefused = false;
    UpdateMainCaption();
    reportUnreadableSecrets(data);
    reportUnknownRecords(path, bytes);
    return true;
}

bool DeleteLocation(SiteState *site, const std::function<bool()> &save)
{
    if (!SiteInTable(site))
        return false;
    PollTimer()->setEnabled(false);
    const QPointer<SiteState> meter(site);
    const QString key = meter->HostPortIDx();
    meter->setHostPortIDx(QStringLiteral("REMOVEME"));
    // The site is gone only once the workspace without it has been written; otherwise the old
    // file and the current site list stay as they are.
    if (!(save ? save() : ProcessWorkSpaceSave())) {
        if (meter) {
            meter->setHostPortIDx(key);
            // The save may have stopped the window's timers: connect the site again when its row
            // says it is connected.
            SiteLine *row = LineOfSite(meter);
            if (row && LineChecked(row))
                ConnectLocation(row);
        }
        PollTimer()->setEnabled(true);
        const WorkspaceSaveResult &result = LastWorkspaceSave();
        const QString notSaved = result.outcome == WorkspaceSaveResult::Failed && !result.reason.isEmpty()
                                     ? QStringLiteral("The workspace could not be saved to \"") +
                                           result.file + QStringLiteral("\" (") + result.reason +
                                           QStringLiteral(")")
                                     : QStringLiteral("The workspace was not saved");
        MsgBox::show(MsgBox::Critical, Options().AppTitle(),
                     notSaved + QStringLiteral(", so ") + key + QStringLiteral(" was not removed."));
        return false;
    }
    if (!ProcessWorkSpaceLoad()) {
        // The file just written could not be read back: the site is already out of the file and
        // its window stopped, so its row goes as well and the other sites carry on.
        if (SiteInTable(meter))
            RemoveSiteLine(&meter->Line);
        PollTimer()->setEnabled(true);
    }
    return true;
}
