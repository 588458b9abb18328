/*
 * Presents the site table as a flat table model: m_rows holds the sites whose line is present in
 * table order, m_rowOf maps each site to its row, and m_values caches each row's formatted value
 * cells. SiteEvents signals drive the changes: line changes insert, remove or repaint single rows,
 * and only the cells whose text changed are signalled. While a workspace loads, new lines are not
 * inserted; at the end the whole model is rebuilt. A check-box edit is not applied here but passed
 * on as checkToggled.
 */
#include "SiteListModel.h"

#include "SiteEvents.h"
#include "SiteTable.h"

#include <algorithm>

namespace {
// One column's header key (used by columnKey/columnOf and the ColumnKeyRole), its caption and its
// initial width in twips.
struct ColumnInfo
{
    const char *key;
    const char *caption;
    int twips;
};

// Entries follow the Column enum: host first, status last, and the value columns between them read
// from m_values at offset column - NameColumn.
constexpr ColumnInfo Columns[SiteListModel::ColumnCount] = {
    {"host", "Host:Port", 2450}, {"name", "Name", 1650},    {"ch1", "CH1", 1500},
    {"ch2", "CH2", 1500},        {"ch3", "CH3", 1500},      {"ch4", "CH4", 1500},
    {"cust", "Custom", 1000},    {"ext", "External", 1000}, {"relays", "Relay States", 1650},
    {"status", "Status", 3060}};

bool isValueColumn(int column)
{
    return column >= SiteListModel::NameColumn && column < SiteListModel::StatusColumn;
}
} // namespace

SiteListModel::SiteListModel(SiteTable *table, IconSource icons, QObject *parent)
    : QAbstractTableModel(parent), m_table(table), m_icons(std::move(icons))
{
    SiteEvents *events = SiteEvents::instance();
    // Unloading and destruction both remove the line; a second removal finds no row and only drops
    // the cached values.
    connect(events, &SiteEvents::lineChanged, this, &SiteListModel::updateLine);
    connect(events, &SiteEvents::siteUnloading, this, &SiteListModel::removeLine);
    connect(events, &SiteEvents::siteDestroyed, this, &SiteListModel::removeLine);
    // While a file loads, the list takes its rows once the file is read: laying the list out again
    // whenever events run between two records would make a load of many sites slow.
    connect(events, &SiteEvents::workspaceLoadStarted, this, [this] { m_paused = true; });
    connect(events, &SiteEvents::workspaceLoadFinished, this, [this] {
        m_paused = false;
        rebuild();
    });
    // The first fill happens at construction, so a model made after sites exist shows them at
    // once.
    rebuild();
}

QString SiteListModel::columnKey(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(Columns[column].key) : QString();
}

int SiteListModel::columnOf(const QString &key)
{
    for (int c = 0; c < ColumnCount; ++c)
        if (key == QLatin1String(Columns[c].key))
            return c;
    return -1;
}

int SiteListModel::columnTwips(int column)
{
    return column >= 0 && column < ColumnCount ? Columns[column].twips : 0;
}

int SiteListModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat: an item never has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SiteListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString SiteListModel::cellText(const SiteState *site, int column) const
{
    const SiteLine &line = site->Line;
    if (column == HostColumn)
        return line.text;
    if (column == StatusColumn)
        return line.status;
    // Value cells stay empty unless the line has shown its values; column 2 ("ch1") reads slot 1
    // of the cached array.
    const auto values = line.valuesShown ? m_values.constFind(site) : m_values.constEnd();
    const QString text = values != m_values.constEnd() ? (*values)[column - NameColumn] : QString();
    if (column == NameColumn && text.isEmpty() && line.namePending)
        return QStringLiteral("Please wait...");
    return text;
}

QVariant SiteListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const SiteState *site = m_rows[index.row()];
    if (role == Qt::DisplayRole)
        return cellText(site, index.column());
    // Check state, icon, icon key and site are given only on the host column.
    if (index.column() != HostColumn)
        return {};
    switch (role) {
    case Qt::CheckStateRole:
        return site->Line.checked ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        // Without an icon key or an icon source the cell has no decoration.
        return site->Line.icon.isEmpty() || !m_icons ? QVariant() : QVariant(m_icons(site->Line.icon));
    case IconKeyRole:
        return site->Line.icon;
    case SiteRole:
        return QVariant::fromValue(const_cast<SiteState *>(site));
    default:
        return {};
    }
}

QVariant SiteListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(Columns[section].caption);
    if (role == ColumnKeyRole)
        return columnKey(section);
    return {};
}

Qt::ItemFlags SiteListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == HostColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool SiteListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != HostColumn || index.row() >= m_rows.size())
        return false;
    SiteState *site = m_rows[index.row()];
    // Only Qt::Checked counts as ticked; a partially checked value counts as cleared.
    const bool checked = value.toInt() == Qt::Checked;
    // The line's checked flag is not changed here; the box changes only when a lineChanged with
    // Checked arrives after the request is handled.
    if (checked == site->Line.checked)
        return false;
    emit checkToggled(site, checked);
    return true;
}

SiteState *SiteListModel::siteAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row] : nullptr;
}

int SiteListModel::rowOf(const SiteState *site) const
{
    return m_rowOf.value(site, -1);
}

void SiteListModel::updateLine(SiteState *site, SiteLine::Fields changed)
{
    // A line that appeared is inserted with all its cells, so nothing else is signalled; while
    // paused it is left for the rebuild at the end of the load.
    if (changed & SiteLine::Present) {
        if (!site->Line.present) {
            removeLine(site);
            return;
        }
        if (!m_paused && rowOf(site) < 0) {
            insertLine(site);
            return;
        }
    }
    const int row = rowOf(site);
    if (row < 0)
        return;
    auto cells = [this, row](int first, int last, const QList<int> &roles) {
        emit dataChanged(index(row, first), index(row, last), roles);
    };
    if (changed & SiteLine::Text)
        cells(HostColumn, HostColumn, {Qt::DisplayRole});
    if (changed & SiteLine::Checked)
        cells(HostColumn, HostColumn, {Qt::CheckStateRole});
    if (changed & SiteLine::Icon)
        cells(HostColumn, HostColumn, {Qt::DecorationRole, IconKeyRole});
    if (changed & SiteLine::Status)
        cells(StatusColumn, StatusColumn, {Qt::DisplayRole});
    QList<int> columns;
    // Only the value columns whose text really changed are repainted; with ch2 changed and
    // NamePending set, columns 3 and then 1 are signalled.
    if (changed & SiteLine::Values)
        columns = takeValues(site);
    if ((changed & SiteLine::NamePending) && !columns.contains(NameColumn))
        columns.prepend(NameColumn);
    for (int c : std::as_const(columns))
        cells(c, c, {Qt::DisplayRole});
}

QList<int> SiteListModel::takeValues(SiteState *site)
{
    // When the values are not shown or the site has no record, every slot becomes empty, so the
    // columns that had text are signalled as changed.
    Values now;
    if (site->Line.valuesShown && site->Record())
        now = SiteListValues(*site->Record());
    QList<int> changed;
    // operator[] adds an all-empty entry for a site not yet cached.
    Values &shown = m_values[site];
    for (int i = 0; i < ListValueCount; ++i) {
        if (shown[i] != now[i]) {
            shown[i] = now[i];
            changed << NameColumn + i;
        }
    }
    return changed;
}

void SiteListModel::insertLine(SiteState *site)
{
    // The rows stand in the order of the site table.
    const qint16 at = m_table->indexOfSite(site);
    // m_rows must stay sorted by table index; with rows at table indexes 0, 3 and 7, a site at
    // index 5 goes to row 2.
    const auto pos = std::lower_bound(m_rows.begin(), m_rows.end(), at,
                                      [this](SiteState *s, qint16 i) { return m_table->indexOfSite(s) < i; });
    const int row = int(pos - m_rows.begin());
    beginInsertRows({}, row, row);
    m_rows.insert(row, site);
    // Cached values are dropped, so the new row's value cells stay empty until a Values change
    // fills them.
    m_values.remove(site);
    // Every row from the insertion point on has moved down by one, so their entries in m_rowOf are
    // rewritten.
    renumber(row);
    endInsertRows();
}

void SiteListModel::removeLine(const SiteState *site)
{
    m_values.remove(site);
    const int row = rowOf(site);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    // The removed site's map entry is erased first, because renumber only rewrites the sites still
    // in m_rows.
    m_rowOf.remove(site);
    renumber(row);
    endRemoveRows();
}

void SiteListModel::rebuild()
{
    beginResetModel();
    m_rows.clear();
    m_rowOf.clear();
    m_values.clear();
    // Null pointers and sites without a present line are skipped, as in insertLine.
    for (const QPointer<SiteState> &site : m_table->sites())
        if (site && site->Line.present)
            m_rows.append(site);
    renumber(0);
    // Inside the reset the cache is filled without any dataChanged; the returned columns are not
    // needed.
    for (SiteState *site : std::as_const(m_rows))
        takeValues(site);
    endResetModel();
}

void SiteListModel::renumber(int from)
{
    // insert overwrites an existing entry, so renumbering updates a site's row in place.
    for (int i = from; i < m_rows.size(); ++i)
        m_rowOf.insert(m_rows[i], i);
}
