#include "SiteState.h"

#include "INETThread.h"
#include "SiteEvents.h"
#include "SiteParts.h"
#include "SiteTable.h"
#include "modMain.h"
#include "modSites.h"

namespace {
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
    const bool had = line->present;
    const QString old = line->text;
    change();
    SiteTable *table = line->site ? line->site->Table() : nullptr;
    if (table && (had != line->present || old != line->text))
        table->lineChanged(line->site, had, old);
}

bool sameKey(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

SiteState::SiteState(QObject *parent) : QObject(parent), m_record(std::make_unique<LocationRecord>())
{
    Line.site = this;
}

SiteState::~SiteState()
{
    if (m_table)
        m_table->forget(this);
    emit SiteEvents::instance()->siteDestroyed(this);
}

void SiteState::Load()
{
    if (m_loaded || m_unloading)
        return;
    m_loaded = true;

    if (SiteNotification *notification = SitePartOf<SiteNotification>(this))
        notification->startNotifications();

    // The request queue creates the site's request object of the request server.
    m_queObj = new INETThread(this);
    m_queObj->setObjectName(QStringLiteral("QueObj"));

    setCaption(m_hostPortIDx);
    emit SiteEvents::instance()->siteLoaded(this);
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
    if (m_queObj)
        m_queObj->ReleaseRequestObject();
    emit unloading();
    emit SiteEvents::instance()->siteUnloading(this);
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

void SiteState::setHostPortIDx(const QString &key)
{
    if (key == m_hostPortIDx)
        return;
    const QString old = m_hostPortIDx;
    m_hostPortIDx = key;
    if (m_table)
        m_table->keyChanged(this, old);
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

SiteLine *FindSiteLine(const QString &key)
{
    SiteState *site = ProgramSiteTable().siteByLine(key);
    return site ? &site->Line : nullptr;
}

const SiteLine *LineOfSite(const SiteState *site)
{
    const SiteTable *table = site ? site->Table() : nullptr;
    if (!table)
        return nullptr;
    // Two sites of one key (a workspace file can hold them) each keep to their own line.
    if (site->Line.present && sameKey(site->Line.text, site->HostPortIDx()))
        return &site->Line;
    const SiteState *found = table->siteByLine(site->HostPortIDx());
    return found ? &found->Line : nullptr;
}

SiteLine *LineOfSite(SiteState *site)
{
    // Every line is a member of a site the table holds as a changeable object.
    return const_cast<SiteLine *>(LineOfSite(static_cast<const SiteState *>(site)));
}

SiteState *SiteOfLine(const SiteLine *line)
{
    const SiteTable *table = line && line->site ? line->site->Table() : nullptr;
    if (!table)
        return nullptr;
    if (sameKey(line->site->HostPortIDx(), line->text))
        return line->site;
    return table->siteByKey(line->text);
}

SiteLine *AddSiteLine(SiteState *site, const QString &text)
{
    if (!site || !site->Table())
        return nullptr;
    SiteLine &line = site->Line;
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
    if (line->namePending)
        changed |= SiteLine::NamePending;
    line->namePending = false;
    line->valuesShown = true;
    lineChanged(line, changed);
}
