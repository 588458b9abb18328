// The main list's model over the program's site table, headless: rows follow the table's lines (a
// site added or removed, the table rebuilt by a workspace load), a values page changes only the
// cells whose text changed, the name cell waits for the unit's name, and a tick of a check box is
// the operator's request, not a change of the line.
#include "../core/CoreTestSupport.h"
#include "InstallMonitor.h"
#include "SiteListModel.h"
#include "modLifecycle.h"
#include "modRender.h"
#include "modWorkspace.h"

#include <QSignalSpy>
#include <QTemporaryDir>

class tst_SiteListModel : public QObject
{
    Q_OBJECT
    SiteFixture fx;
    ScriptedFactory factory;
    std::unique_ptr<SiteListModel> model;

    QString text(int row, const QString &column) const
    {
        return model->index(row, SiteListModel::columnOf(column)).data().toString();
    }
    void addSite(const QString &host) { CreateLocation(host, QStringLiteral("80"), QStringLiteral("pwd")); }
    // The (first column, last column, roles) of every dataChanged the spy saw.
    static QStringList changes(const QSignalSpy &spy)
    {
        QStringList out;
        for (const QList<QVariant> &args : spy) {
            QStringList roles;
            for (int r : args.at(2).value<QList<int>>())
                roles << QString::number(r);
            out << QStringLiteral("%1-%2:%3")
                       .arg(SiteListModel::columnKey(args.at(0).toModelIndex().column()),
                            SiteListModel::columnKey(args.at(1).toModelIndex().column()), roles.join(','));
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        factory.install();
        InstallSiteMonitor();
    }
    void init()
    {
        fx.setUp();
        model = std::make_unique<SiteListModel>(&ProgramSiteTable(), SiteListModel::IconSource());
    }
    void cleanup()
    {
        model.reset();
        fx.tearDown();
    }

    void columnsKeepTheirKeysAndCaptions()
    {
        const QStringList keys{"host", "name", "ch1", "ch2", "ch3", "ch4", "cust", "ext", "relays", "status"};
        const QStringList captions{"Host:Port", "Name",   "CH1",      "CH2",          "CH3",
                                   "CH4",       "Custom", "External", "Relay States", "Status"};
        QCOMPARE(model->columnCount(), keys.size());
        for (int c = 0; c < keys.size(); ++c) {
            QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), captions[c]);
            QCOMPARE(model->headerData(c, Qt::Horizontal, SiteListModel::ColumnKeyRole).toString(), keys[c]);
            QCOMPARE(SiteListModel::columnOf(keys[c]), c);
        }
        QCOMPARE(SiteListModel::columnOf(QStringLiteral("nothing")), -1);
    }

    // Rows are inserted and removed with the table's lines, in table order.
    void rowsFollowTheTable()
    {
        QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
        addSite(QStringLiteral("unit1"));
        addSite(QStringLiteral("unit2"));
        addSite(QStringLiteral("unit3"));
        QCOMPARE(inserted.count(), 3);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(text(2, QStringLiteral("host")), QStringLiteral("unit3:80"));

        RemoveSiteLine(&MeterAt(1)->Line);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 1);
        QCOMPARE(text(1, QStringLiteral("host")), QStringLiteral("unit3:80"));
        // A line given again stands where its site stands in the table, not at the end.
        AddSiteLine(MeterAt(1), QStringLiteral("unit2:80"));
        QCOMPARE(inserted.count(), 4);
        QCOMPARE(inserted.at(3).at(1).toInt(), 1);
        QCOMPARE(text(1, QStringLiteral("host")), QStringLiteral("unit2:80"));
        QCOMPARE(model->siteAt(1), MeterAt(1));
        QCOMPARE(model->rowOf(MeterAt(2)), 2);
    }

    // A workspace load rebuilds the table: the list takes the file's lines at once when it is read.
    void workspaceLoadRebuildsTheRows()
    {
        QTemporaryDir dir;
        addSite(QStringLiteral("unit1"));
        addSite(QStringLiteral("unit2"));
        SetWorkspaceFile(dir.filePath(QStringLiteral("two.qvw")));
        QVERIFY(ProcessWorkSpaceSave());
        DisconnectLocation(&MeterAt(0)->Line);
        addSite(QStringLiteral("unit3"));
        QCOMPARE(model->rowCount(), 3);

        QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
        QVERIFY(ProcessWorkSpaceLoad());
        QCOMPARE(reset.count(), 1);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(text(0, QStringLiteral("host")), QStringLiteral("unit1:80"));
        QCOMPARE(text(1, QStringLiteral("host")), QStringLiteral("unit2:80"));
        QCOMPARE(model->siteAt(0), ProgramSiteTable().sites().at(0).data());
    }

    // A values page shows the record's cells; the next one signals only the cells whose text
    // changed, and a settings page (no row flag) changes no cell.
    void onlyChangedCellsAreSignalled()
    {
        addSite(QStringLiteral("unit1"));
        SiteState *site = MeterAt(0);
        LocationRecord *rec = site->Record();
        rec->UnitName = QStringLiteral("Pump");
        rec->Channels[0].ValueFormat = QStringLiteral("0.00");
        rec->Channels[0].Units = QStringLiteral("V");
        rec->Channels[0].ScaledValue = 12.5f;
        QCOMPARE(text(0, QStringLiteral("name")), QString()); // nothing shown yet
        UpdateData(site, true);
        QCOMPARE(text(0, QStringLiteral("name")), QStringLiteral("Pump"));
        QCOMPARE(text(0, QStringLiteral("ch1")), QStringLiteral("12.50 V"));
        QCOMPARE(text(0, QStringLiteral("relays")), QStringLiteral("0, 0, 0, 0, 0, 0"));

        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        UpdateData(site, true);
        QCOMPARE(changes(changed), QStringList());

        rec->Channels[0].ScaledValue = 13.25f;
        rec->Relay[2].IsOn = 1;
        UpdateData(site, true);
        const QString display = QString::number(Qt::DisplayRole);
        QCOMPARE(changes(changed), (QStringList{"ch1-ch1:" + display, "relays-relays:" + display}));
        QCOMPARE(text(0, QStringLiteral("ch1")), QStringLiteral("13.25 V"));

        changed.clear();
        rec->UnitName = QStringLiteral("Renamed");
        UpdateData(site, false);
        QCOMPARE(changes(changed), QStringList());
        QCOMPARE(text(0, QStringLiteral("name")), QStringLiteral("Pump"));

        SetLineStatus(&site->Line, QStringLiteral("Timed Out x1"));
        SetLineIcon(&site->Line, QStringLiteral("green"));
        QCOMPARE(changes(changed), (QStringList{"status-status:" + display,
                                                "host-host:" + QString::number(Qt::DecorationRole) + ',' +
                                                    QString::number(SiteListModel::IconKeyRole)}));
        QCOMPARE(text(0, QStringLiteral("status")), QStringLiteral("Timed Out x1"));
        QCOMPARE(model->index(0, 0).data(SiteListModel::IconKeyRole).toString(), QStringLiteral("green"));
    }

    // After a log-in the name cell asks the operator to wait while it shows no name, until a
    // values page brings the name (even an empty one); a line given anew shows no values.
    void nameWaitsForTheUnit()
    {
        addSite(QStringLiteral("unit1"));
        SiteState *site = MeterAt(0);
        SetLineNamePending(&site->Line);
        QCOMPARE(text(0, QStringLiteral("name")), QStringLiteral("Please wait..."));
        site->Record()->UnitName.clear();
        UpdateData(site, true);
        QCOMPARE(text(0, QStringLiteral("name")), QString());
        site->Record()->UnitName = QStringLiteral("Pump");
        UpdateData(site, true);
        SetLineNamePending(&site->Line);
        QCOMPARE(text(0, QStringLiteral("name")), QStringLiteral("Pump"));

        AddSiteLine(site, QStringLiteral("unit1:80"));
        QCOMPARE(text(0, QStringLiteral("name")), QString());
        QCOMPARE(text(0, QStringLiteral("ch1")), QString());
    }

    // A tick is handed on as a request; the box shows the line as it is.
    void checkBoxIsARequest()
    {
        addSite(QStringLiteral("unit1"));
        QSignalSpy toggled(model.get(), &SiteListModel::checkToggled);
        const QModelIndex host = model->index(0, 0);
        QCOMPARE(host.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(model->flags(host) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsUserCheckable));

        QVERIFY(!model->setData(host, Qt::Checked, Qt::CheckStateRole)); // no change
        QVERIFY(!model->setData(host, QStringLiteral("x"), Qt::ToolTipRole));
        QCOMPARE(toggled.count(), 0);
        QVERIFY(model->setData(host, Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.at(0).at(0).value<SiteState *>(), MeterAt(0));
        QCOMPARE(toggled.at(0).at(1).toBool(), false);
        QVERIFY(LineChecked(&MeterAt(0)->Line));
        QCOMPARE(host.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }
};

QARN_CORE_TEST_MAIN(tst_SiteListModel)
#include "tst_sitelistmodel.moc"
