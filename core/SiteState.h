// One site: its record, its key, unit password and access level, whether it is connected, its
// poll and time-out counters, its request queue, its line in the main list and its monitor
// window's caption. The site table owns it.
//
// The subsystems on top keep their own state of a site as its parts (SitePart below; the core
// reaches them through core/SiteParts.h): the monitor window's display and place, the
// software-log cycle and the notification pass with its timer. Other parts of the program read and change the
// state here and learn of changes through its signals.
#pragma once
#include "LocationRecord.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class INETThread;
class SiteState;
class SiteTable;

// A site's line in the main list: its text (the site key), its check box (connected), its small
// icon ("red", "green", "black") and its status text. The other cells show the site's record as the
// last values page left it (valuesShown), formatted by the list itself; until the unit's name is
// known after a log-in the name cell asks the operator to wait (namePending). The list shows the
// lines of the site table in its order.
struct SiteLine
{
    // What a change of the line touched.
    enum Field {
        Present = 0x01,
        Text = 0x02,
        Checked = 0x04,
        Icon = 0x08,
        Status = 0x10,
        NamePending = 0x20,
        Values = 0x40, // the record's values are shown on the line anew (or cleared)
        AllFields = 0x7f
    };
    Q_DECLARE_FLAGS(Fields, Field)

    bool present = false; // the site has a line
    QString text;
    bool checked = false;
    QString icon;
    QString status;
    bool namePending = false;
    bool valuesShown = false; // the record's values have been shown since the line was given
    SiteState *site = nullptr;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(SiteLine::Fields)

// What the table that holds a site learns from it, so that the table's lookups stay in step: the
// key changed, the line's text or presence changed, the site is being deleted while the table
// holds it. Told by a call rather than a signal: three connections per site would cost more than
// the rest of the site's bookkeeping in its table.
class SiteTableLink
{
public:
    // A link that keeps no lookups needs none of these.
    virtual void siteKeyChanged(SiteState *, const QString &) {}
    virtual void siteLineChanged(SiteState *, bool, const QString &) {}
    virtual void forgetSite(SiteState *) {}

protected:
    ~SiteTableLink() = default;
};

class SiteState : public QObject
{
    Q_OBJECT
public:
    explicit SiteState(QObject *parent = nullptr);
    ~SiteState() override;

    // The site's queue is made at its first use (the site's "load", which also gives the window
    // caption the key and starts the site's parts) by the queue maker its table hands it;
    // unloading (at a workspace load or at exit) stops the parts' timers, lets the queue release
    // the request object and lets the state go.
    bool IsLoaded() const { return m_loaded; }
    void Load();
    void Unload();
    bool IsUnloading() const { return m_unloading; }

    // Access level of the current log-in: 0 none, 1 reader, 2 controller, 3 admin.
    qint16 accLevel() const { return m_accLevel; }
    void setAccLevel(qint16 level);
    QString accPW() const { return m_accPW; }
    void setAccPW(const QString &pw) { m_accPW = pw; }
    // A stored password that this user cannot unprotect, kept as the workspace held it: it is saved
    // back unchanged while accPW stays empty (the site then asks for its password).
    QString KeptPW;
    // The protected password the workspace file holds for the site (as last read or written): saved
    // in place of a new password that cannot be protected, so it is never written in clear.
    QString StoredPW;
    bool Connected() const { return m_connected; }
    void setConnected(bool connected) { m_connected = connected; }
    // While a window holds the site offline (its settings window is open): whether the operator had
    // it connected before, which is what the workspace keeps for it. Empty otherwise.
    std::optional<bool> ConnectedBeforeHold;
    // The table that holds the site; null once the site has left it (a workspace load, which a
    // removal runs too, rebuilt the table, or the table was discarded). A site that left its
    // table is gone for good: code that held it across a yield lets it be.
    SiteTable *Table() const { return m_table; }
    // The site key "host:port"; setting it does not change the caption.
    QString HostPortIDx() const { return m_hostPortIDx; }
    void setHostPortIDx(const QString &key);
    qint16 LblUpdateCounter() const { return m_lblUpdateCounter; }
    void setLblUpdateCounter(qint16 n) { m_lblUpdateCounter = n; }
    quint8 timeoutCnt() const { return m_timeoutCnt; }
    void setTimeoutCnt(quint8 n) { m_timeoutCnt = n; }
    // The page kinds (a bit each, the queue's) whose overlong texts the event list has named since
    // the site was last connected: a unit sends the same texts at every download, so each kind is
    // told of once per connection. Connecting clears it.
    quint8 TextCutsTold = 0;

    // The site's record: what the unit reports on its pages and what the program keeps for the
    // site (software-log settings, notification slots). It goes when the site leaves its table, as
    // the old table's records go at once when a workspace load builds the new one: null then.
    LocationRecord *Record() { return m_record.get(); }
    const LocationRecord *Record() const { return m_record.get(); }

    // The monitor window's caption: the key from the load, then the unit name and the key while
    // the site is shown connected. The notification e-mails carry it as their ID.
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);

    // The site's line in the main list; changed through the functions below, which signal it.
    SiteLine Line;
    // The line's text or presence changed (the line functions below call it): the table's lookup
    // of lines follows.
    void tellTableOfLine(bool hadLine, const QString &oldText);

    // The site's request queue, made at its load; null when its table has no queue maker.
    INETThread *QueObj();
    // Makes the request queue of a site, with the site as its parent.
    using QueueMaker = std::function<INETThread *(SiteState *site)>;

signals:
    void accLevelChanged();
    void captionChanged();
    // The site's main-list line changed in the given fields.
    void lineChanged(SiteLine::Fields changed);
    // The site is being let go (workspace load, removal, exit): its window closes.
    void unloading();
    // Unloading has started: the queue lets its request object go (before unloading()).
    void unloadStarted();

private:
    friend class SiteTable;

    SiteTable *m_table = nullptr;
    // The same table as the site tells it of changes; null once the site has left it, and while
    // the table itself is being destroyed.
    SiteTableLink *m_link = nullptr;
    qint16 m_tableIndex = -1;
    std::unique_ptr<LocationRecord> m_record;
    bool m_loaded = false;
    bool m_unloading = false;
    qint16 m_accLevel = 0;
    QString m_accPW;
    bool m_connected = false;
    QString m_hostPortIDx;
    qint16 m_lblUpdateCounter = 0;
    quint8 m_timeoutCnt = 0;
    QString m_caption;

    QueueMaker m_makeQueue;
    INETThread *m_queObj = nullptr;
};

// The site is there: not null, and still held by its table.
inline bool SiteInTable(const SiteState *site)
{
    return site && site->Table();
}

// The part of a site that a subsystem keeps with it: the site's direct child of type T, made with
// the site as its parent at its first use, so that it lives as long as the site. Null for no site.
template <typename T> T *SitePart(SiteState *site)
{
    if (!site)
        return nullptr;
    if (auto *part = site->findChild<T *>(QString(), Qt::FindDirectChildrenOnly))
        return part;
    return new T(site);
}

// --- The main list's lines ------------------------------------------------------------------
// A line pointer is valid only until the next yield (a workspace load rebuilds the table): hold
// the site and find its line again.

// Finding a line by its text, a site's line and a line's site look into the site's table:
// LineOfSite and SiteOfLine are in SiteTable.h, FindSiteLine in modSites.h.
// Gives the site its line (text as given, unchecked, no icon, no status, no values shown).
SiteLine *AddSiteLine(SiteState *site, const QString &text);
// Takes a site's line out of the list.
void RemoveSiteLine(SiteLine *line);
QString LineText(const SiteLine *line);
void SetLineText(SiteLine *line, const QString &text);
QString LineStatus(const SiteLine *line);
void SetLineStatus(SiteLine *line, const QString &text);
QString LineIcon(const SiteLine *line);
void SetLineIcon(SiteLine *line, const QString &iconKey);
bool LineChecked(const SiteLine *line);
void SetLineChecked(SiteLine *line, bool checked);
// The name cell asks the operator to wait while it shows no name (after a log-in).
void SetLineNamePending(SiteLine *line);
// The record's values as they are now are shown on the site's line (after a values page); the
// name cell no longer waits.
void ShowLineValues(SiteLine *line);
