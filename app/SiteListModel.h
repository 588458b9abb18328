// The main list's model: one row per site of the site table that has a line, in table order; the
// columns "host" (the line text, its check box and status icon), "name", "ch1"-"ch4", "cust",
// "ext", "relays" and "status". The record's cells are formatted here from the record when a values
// page has been shown on the line, and only the cells whose text changed are signalled.
#pragma once
#include "SiteState.h"
#include "modRender.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>

#include <array>
#include <functional>

class SiteTable;

class SiteListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { HostColumn, NameColumn, StatusColumn = NameColumn + ListValueCount, ColumnCount };
    enum Role {
        ColumnKeyRole = Qt::UserRole,   // header: the column's key
        IconKeyRole = Qt::UserRole + 1, // column 0: the status icon's key
        SiteRole = Qt::UserRole + 2     // column 0: the SiteState of the row
    };

    // The icon of a status key ("green", "yellow", "red", "black").
    using IconSource = std::function<QIcon(const QString &key)>;
    SiteListModel(SiteTable *table, IconSource icons, QObject *parent = nullptr);

    static QString columnKey(int column);
    // The column of a key; -1 for an unknown key.
    static int columnOf(const QString &key);
    // The width of a column as the list first shows it, in twips.
    static int columnTwips(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A tick or a clear of a line's check box is the operator's request (checkToggled); the box
    // itself shows the site's line as it then is.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    SiteState *siteAt(int row) const;
    // The row of a site; -1 when the list shows no line of it.
    int rowOf(const SiteState *site) const;

signals:
    // The operator ticked (true) or cleared (false) the check box of a site's line.
    void checkToggled(SiteState *site, bool checked);

private:
    using Values = std::array<QString, ListValueCount>;

    void updateLine(SiteState *site, SiteLine::Fields changed);
    void insertLine(SiteState *site);
    void removeLine(const SiteState *site);
    void rebuild();
    void renumber(int from);
    // The record's cells shown anew: the changed columns of the row.
    QList<int> takeValues(SiteState *site);
    QString cellText(const SiteState *site, int column) const;

    SiteTable *m_table;
    IconSource m_icons;
    QList<SiteState *> m_rows;
    QHash<const SiteState *, int> m_rowOf;
    QHash<const SiteState *, Values> m_values;
    // While a workspace file loads the list waits for the whole table.
    bool m_paused = false;
};
