/*
 * Holds one site's state: its record, key, caption, access level, request queue and main-list
 * line. Load runs at most once per site: it starts the notification part, makes the queue, sets
 * the caption and resets an existing window. Unload stops the timers, announces the unloading and
 * deletes the site later. The line functions change a site's line and raise lineChanged on both
 * the site and SiteEvents. A change of text or presence is also passed to the table through
 * tellTableOfLine.
 */
#include "SiteState.h"

#include "SiteEvents.h"
#include "SiteParts.h"
#include "modMain.h"

namespace {
// Nothing is raised for a line not bound to a site, or for an empty set of fields.
void lineChanged(SiteLine *line, SiteLine::Fields changed)
{
    if (line->site && changed) {
        emit line->site->lineChanged(changed);
        emit SiteEvents::instance()->lineChanged(line->site, changed);
    }
}

// Changes a line's text or presence, keeping the table's lookup of lines in step.
template <typename Change> void changeLine(SiteLine *line, Change change)
{
    // The old presence and text are taken before the change so that the table can find the line
    // under its old key. For example, renaming "A" to "B" tells the table hadLine true and oldText
    // "A".
    const bool had = line->present;
    const QString old = line->text;
    change();
    if (line->site && (had != line->present || old != line->text))
        line->site->tellTableOfLine(had, old);
}
} // namespace

SiteState::SiteState(QObject *parent) : QObject(parent), m_record(std::make_unique<LocationRecord>())
{
    Line.site = this;
}

SiteState::~SiteState()
{
    if (m_link)
        m_link->forgetSite(this);
    emit SiteEvents::instance()->siteDestroyed(this);
}

void SiteState::Load()
{
    // A site that is being unloaded is not loaded again, so a later QueObj or setAccLevel call
    // cannot restart its timer or queue during teardown.
    if (m_loaded || m_unloading)
        return;
    m_loaded = true;

    if (SiteNotification *notification = SitePartOf<SiteNotification>(this))
        notification->startNotifications();

    // The request queue creates the site's request object of the request server.
    if (m_makeQueue)
        m_queObj = m_makeQueue(this);

    setCaption(m_hostPortIDx);
    emit SiteEvents::instance()->siteLoaded(this);
    // ExistingSitePart is used, not SitePartOf, so loading a site does not make a window state for
    // it.
    if (SiteWindowState *window = ExistingSitePart<SiteWindowState>(this))
        window->ResetLocation();
}

void SiteState::Unload()
{
    if (m_unloading)
        return;
    m_unloading = true;
    if (SiteNotification *notification = ExistingSitePart<SiteNotification>(this))
        notification->setNotificationTimerEnabled(false);
    emit unloadStarted();
    if (SiteLogSchedule *log = ExistingSitePart<SiteLogSchedule>(this))
        log->stopForUnload();
    emit unloading();
    emit SiteEvents::instance()->siteUnloading(this);
    // The site is deleted later rather than at once, so slots connected to the signals above can
    // still use it.
    deleteLater();
}

void SiteState::setAccLevel(qint16 level)
{
    Load();
    if (level == m_accLevel)
        return;
    m_accLevel = level;
    emit accLevelChanged();
}

void SiteState::tellTableOfLine(bool hadLine, const QString &oldText)
{
    if (m_link)
        m_link->siteLineChanged(this, hadLine, oldText);
}

void SiteState::setHostPortIDx(const QString &key)
{
    if (key == m_hostPortIDx)
        return;
    const QString old = m_hostPortIDx;
    m_hostPortIDx = key;
    if (m_link)
        m_link->siteKeyChanged(this, old);
}

void SiteState::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    emit captionChanged();
}

INETThread *SiteState::QueObj()
{
    Load();
    return m_queObj;
}

// --- Main-list lines ----------------------------------------------------------------------------

SiteLine *AddSiteLine(SiteState *site, const QString &text)
{
    if (!site || !site->Table())
        return nullptr;
    SiteLine &line = site->Line;
    // Presence and text change inside changeLine so that the table's lookup follows them. The
    // other fields are reset outside it, since the table does not look lines up by them.
    changeLine(&line, [&] {
        line.present = true;
        line.text = text;
    });
    line.checked = false;
    line.icon.clear();
    line.status.clear();
    line.namePending = false;
    line.valuesShown = false;
    lineChanged(&line, SiteLine::AllFields);
    return &line;
}

void RemoveSiteLine(SiteLine *line)
{
    if (!line || !line->present)
        return;
    changeLine(line, [line] { line->present = false; });
    lineChanged(line, SiteLine::Present);
}

QString LineText(const SiteLine *line)
{
    return line ? line->text : QString();
}

void SetLineText(SiteLine *line, const QString &text)
{
    if (!line || line->text == text)
        return;
    changeLine(line, [&] { line->text = text; });
    lineChanged(line, SiteLine::Text);
}

QString LineStatus(const SiteLine *line)
{
    return line ? line->status : QString();
}

void SetLineStatus(SiteLine *line, const QString &text)
{
    if (!line || line->status == text)
        return;
    line->status = text;
    lineChanged(line, SiteLine::Status);
}

QString LineIcon(const SiteLine *line)
{
    return line ? line->icon : QString();
}

void SetLineIcon(SiteLine *line, const QString &iconKey)
{
    if (!line || line->icon == iconKey)
        return;
    line->icon = iconKey;
    lineChanged(line, SiteLine::Icon);
}

bool LineChecked(const SiteLine *line)
{
    return line && line->checked;
}

void SetLineChecked(SiteLine *line, bool checked)
{
    if (!line || line->checked == checked)
        return;
    line->checked = checked;
    lineChanged(line, SiteLine::Checked);
}

void SetLineNamePending(SiteLine *line)
{
    if (!line || line->namePending)
        return;
    line->namePending = true;
    lineChanged(line, SiteLine::NamePending);
}

void ShowLineValues(SiteLine *line)
{
    if (!line)
        return;
    SiteLine::Fields changed = SiteLine::Values;
    // Showing values clears a pending name, and the change set then also carries NamePending so
    // that views drop the mark.
    if (line->namePending)
        changed |= SiteLine::NamePending;
    line->namePending = false;
    line->valuesShown = true;
    lineChanged(line, changed);
}
