#include "modWorkspace.h"

#include "DataProtection.h"
#include "EmailSettings.h"
#include "SystemServices.h"
#include "WinColor.h"
#include "WinTimer.h"
#include "WorkspaceFormat.h"
#include "WorkspaceRecords.h"
#include "frmMain.h"
#include "frmMeter.h"
#include "modHelpers.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modSites.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPersistentModelIndex>
#include <QSaveFile>
#include <QSet>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace {

const TrapSite LoadSite{QStringLiteral("ProcessWorkSpaceLoad"), QStringLiteral("Module"),
                        QStringLiteral("modMain")};
const TrapSite SaveSite{QStringLiteral("ProcessWorkSpaceSave"), QStringLiteral("Module"),
                        QStringLiteral("modMain")};

bool g_loading = false;
// The file this program last loaded or saved as its workspace (absolute path); empty before.
QString g_pathInUse;
// Protected SMTP credentials that this user cannot unprotect, written back as they were read.
QString g_authUNKept;
QString g_authPWKept;
// Unreadable protected values already reported (their owner and the value), so each is told once.
QSet<QString> g_reportedUnreadable;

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

WorkspaceRect outerRectTwips(const QWidget *w)
{
    const QRect r = w->frameGeometry();
    return {Twips::fromPixels(r.x()), Twips::fromPixels(r.y()), Twips::fromPixels(r.width()),
            Twips::fromPixels(r.height())};
}

// Moves and sizes a window by its outer frame; a missing part leaves that coordinate as it is.
void applyOuterRect(QWidget *w, const WorkspaceRect &parts)
{
    const QRect frame = w->frameGeometry();
    const QSize margins = frame.size() - w->size();
    auto pick = [](const std::optional<qint32> &twips, int current) {
        return twips ? Twips::toPixels(*twips) : current;
    };
    const int left = pick(parts[0], frame.x());
    const int top = pick(parts[1], frame.y());
    const int width = pick(parts[2], frame.width());
    const int height = pick(parts[3], frame.height());
    if (parts[0] || parts[1])
        w->move(left, top);
    if (parts[2] || parts[3])
        w->resize(qMax(0, width - margins.width()), qMax(0, height - margins.height()));
}

bool anyPart(const WorkspaceRect &rect)
{
    return rect[0] || rect[1] || rect[2] || rect[3];
}

// --- Saving ---------------------------------------------------------------------------------

// An existing file is written over only when it is the workspace in use or holds nothing (a file
// that Save As has just created or emptied); any other file is not this workspace's.
bool mayWriteOver(const QString &path)
{
    if (!FileExists(path))
        return false;
    return absolutePath(path) == g_pathInUse || QFileInfo(path).size() == 0;
}

WorkspaceData gatherWorkspace()
{
    WorkspaceData data;
    frmMain *main = MainForm();
    if (main)
        data.mainRect = outerRectTwips(main);

    // Connected is the check box of the first row whose text equals the key without regard to case.
    QHash<QString, bool> checked;
    if (main) {
        for (int i = 0; i < main->lstDisplay->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = main->lstDisplay->topLevelItem(i);
            const QString key = RowText(row).toCaseFolded();
            if (!checked.contains(key))
                checked.insert(key, RowChecked(row));
        }
    }

    for (qsizetype i = 0; i < Meters.size(); ++i) {
        frmMeter *meter = Meters[i];
        const LocationRecord *rec = LocationAt(qint16(i));
        if (!meter || !rec)
            continue;
        const QString key = meter->HostPortIDx();
        if (key.isEmpty() || key == QLatin1String("REMOVEME")) {
            if (meter->IsLoaded()) {
                meter->tmrLogTMR()->setEnabled(false);
                meter->tmrProcessEmails()->setEnabled(false);
            }
            meter->hide();
            continue;
        }
        WorkspaceSite site;
        site.key = key;
        site.NotifyInfo = rec->NotifyInfo;
        site.Logging = rec->Logging;
        site.accPW = meter->accPW();
        site.accPWKept = meter->KeptPW;
        site.connected = checked.value(key.toCaseFolded(), false);
        site.detailedOn = meter->isVisible();
        if (site.detailedOn)
            site.detailedRect = outerRectTwips(meter);
        data.sites.push_back(std::move(site));
    }

    data.email = EmailSettings;
    data.authUNKept = g_authUNKept;
    data.authPWKept = g_authPWKept;
    return data;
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
    if (absolutePath(path) == g_pathInUse)
        g_pathInUse.clear();
    WorkspaceFile = g_pathInUse.isEmpty() ? ProgramFolder() + QStringLiteral("/Untitled.qvw") : g_pathInUse;
    UpdateMainCaption();
    MsgBox::show(QMessageBox::Warning, AppTitle, text);
}

// Tells once, in the event list and the error log, which stored secrets this user cannot read.
void reportUnreadableSecrets(const WorkspaceData &data)
{
    QStringList fresh;
    auto consider = [&fresh](const QString &name, const QString &kept) {
        if (kept.isEmpty() || g_reportedUnreadable.contains(name + QChar(3) + kept))
            return;
        g_reportedUnreadable.insert(name + QChar(3) + kept);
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

// Puts what one record read into the program. The current site is followed by its window, and the
// window's element of the site table is looked up again at every record: a handler running between
// two records may change the table.
class LoadTarget
{
public:
    void apply(const WorkspaceData &data, const AppliedRecord &applied)
    {
        const WsKey key = *applied.key;
        if (key == WsKey::MainRect) {
            if (frmMain *main = MainForm())
                applyOuterRect(main, applied.rect);
            return;
        }
        if (key == WsKey::NewHost) {
            startSite(data.sites.back().key);
            return;
        }
        if (!IsSiteKey(key)) {
            EmailSettings = data.email;
            g_authUNKept = data.authUNKept;
            g_authPWKept = data.authPWKept;
            return;
        }
        applySite(data.sites.back(), key, applied);
    }

    // Visits the rows from the first to the last: a row tagged "1" is connected, every other one
    // disconnected. The tags are the loader's own (a tag on the row itself would make the list
    // redraw at every record).
    void connectTaggedRows() const
    {
        QHash<const QTreeWidgetItem *, bool> connect;
        if (frmMain *main = MainForm()) {
            for (const auto &[index, tag] : m_tags)
                if (index.isValid())
                    connect.insert(main->lstDisplay->itemFromIndex(index), tag == QLatin1String("1"));
        }
        for (int i = 0;; ++i) {
            frmMain *main = MainForm();
            if (!main || i >= main->lstDisplay->topLevelItemCount())
                return;
            QTreeWidgetItem *row = main->lstDisplay->topLevelItem(i);
            if (connect.value(row, false))
                ConnectLocation(row);
            else
                DisconnectLocation(row);
        }
    }

private:
    void startSite(const QString &key)
    {
        m_index = AppendSiteElement();
        m_window = MeterAt(m_index);
        if (m_window)
            m_window->setHostPortIDx(key);
        QTreeWidgetItem *row = AddSiteRow(key);
        m_tags.emplace_back(row ? QPersistentModelIndex(row->treeWidget()->indexFromItem(row))
                                : QPersistentModelIndex(),
                            QString());
    }

    void applySite(const WorkspaceSite &site, WsKey key, const AppliedRecord &applied)
    {
        frmMeter *window = m_window;
        // The element of the window, found again at every record: the index found last time is
        // checked first, so a table left alone costs no search.
        if (window && MeterAt(m_index) != window)
            m_index = qint16(Meters.indexOf(window));
        LocationRecord *rec = window ? LocationAt(m_index) : nullptr;
        if (!window || !rec)
            return; // the site went away while other work ran between two records
        switch (key) {
        case WsKey::AccPW:
            window->setAccPW(site.accPW);
            window->KeptPW = site.accPWKept;
            break;
        case WsKey::Connected:
            if (!m_tags.empty())
                m_tags.back().second = site.connected ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case WsKey::DetailedOn:
            window->Load();
            if (site.detailedOn)
                window->show();
            break;
        case WsKey::DetailedRect:
            if (anyPart(applied.rect)) {
                window->Load();
                applyOuterRect(window, applied.rect);
            }
            break;
        default:
            rec->NotifyInfo = site.NotifyInfo;
            rec->Logging = site.Logging;
            break;
        }
    }

    QPointer<frmMeter> m_window;
    qint16 m_index = -1;
    // Each row the file added, with its tag: "1" or "0" from [HOST.CONNECTED], empty without one.
    std::vector<std::pair<QPersistentModelIndex, QString>> m_tags;
};

// The site list does not redraw while a file loads into it, and lays its rows out by the first
// row's height meanwhile (every row is one line of the same font): the list lays itself out again
// whenever events run between two records, and measuring each of its rows each time would make a
// load of many sites slow.
class ListUpdatesPaused
{
public:
    ListUpdatesPaused()
    {
        if (frmMain *main = MainForm()) {
            m_list = main->lstDisplay;
            m_uniform = m_list->uniformRowHeights();
            m_list->setUpdatesEnabled(false);
            m_list->setUniformRowHeights(true);
        }
    }
    ~ListUpdatesPaused()
    {
        if (m_list) {
            m_list->setUniformRowHeights(m_uniform);
            m_list->setUpdatesEnabled(true);
        }
    }

private:
    QPointer<QTreeWidget> m_list;
    bool m_uniform = false;
};

struct LoadingFlag
{
    LoadingFlag() { g_loading = true; }
    ~LoadingFlag() { g_loading = false; }
};

} // namespace

bool ProcessWorkSpaceSave()
{
    if (g_loading) {
        reportFailure(SaveSite, 75, QStringLiteral("The workspace is being loaded"), __LINE__,
                      QStringLiteral("The workspace was not saved while it was being loaded."));
        return false;
    }

    QString target = WorkspaceFile;
    if (!mayWriteOver(target)) {
        target = GetNextAvailFile(DataFolder + QStringLiteral("/Untitled.qvw"));
        if (target.isEmpty()) {
            reportFailure(SaveSite, 58, QStringLiteral("File already exists"), __LINE__,
                          QStringLiteral("The workspace was not saved: no free name for Untitled.qvw in ") +
                              DataFolder + QLatin1Char('.'));
            return false;
        }
    }

    const auto bytes = BuildWorkspaceBytes(gatherWorkspace());
    if (!bytes) {
        reportFailure(SaveSite, 75, QStringLiteral("Passwords cannot be protected for this user"), __LINE__,
                      QStringLiteral("The workspace was not saved: its passwords could not be protected for "
                                     "this user (see the key file ") +
                          DataProtection::keyFilePath() + QStringLiteral(")."));
        return false;
    }

    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        reportFailure(SaveSite, 75, reason, __LINE__,
                      QStringLiteral("The workspace could not be saved to \"") + target +
                          QStringLiteral("\" (") + reason +
                          QStringLiteral("); the file was left as it was."));
        return false;
    }

    WorkspaceFile = target;
    g_pathInUse = absolutePath(target);
    WorkspaceModified = false;
    UpdateMainCaption();
    return true;
}

bool ProcessWorkSpaceLoad()
{
    if (g_loading)
        return false;
    const QString path = WorkspaceFile;

    QByteArray bytes;
    QString reason;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            reason = file.errorString();
        } else {
            bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                reason = file.errorString();
        }
    }
    if (reason.isEmpty() && !LooksLikeWorkspace(bytes))
        reason = QStringLiteral("not a workspace file");
    if (!reason.isEmpty()) {
        refuseUnreadable(path, reason);
        return false;
    }

    const LoadingFlag loading;
    DiscardSiteTable();
    EmailSettings = DefaultEmailSettings();
    g_authUNKept.clear();
    g_authPWKept.clear();
    if (frmMain *main = MainForm()) {
        const QSignalBlocker block(main->lstDisplay);
        main->lstDisplay->clear();
    }
    const ListUpdatesPaused paused;

    WorkspaceData data;
    LoadTarget target;
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    while (!buf.atEnd()) {
        const AppliedRecord applied = ApplyWorkspaceRecord(data, ReadBinString(buf));
        if (applied.key)
            target.apply(data, applied);
        // Timers and completions run between two records, as in every long piece of work here.
        QCoreApplication::processEvents();
        if (AppClosing)
            break;
    }
    buf.close();

    if (AppClosing) {
        // The program closed meanwhile: what was built is let go with the rest.
        DiscardSiteTable();
        return false;
    }

    target.connectTaggedRows();
    if (Meters.isEmpty())
        CreateSiteTable();
    if (frmMain *main = MainForm())
        main->tmrDownload->setEnabled(true);
    WorkspaceModified = false;
    g_pathInUse = absolutePath(path);
    UpdateMainCaption();
    reportUnreadableSecrets(data);
    return true;
}
