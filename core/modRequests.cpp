#include "modRequests.h"

#include "EventList.h"
#include "INETThread.h"
#include "MainWindowPort.h"
#include "PageParser.h"
#include "SiteState.h"
#include "modMain.h"

#include <QHash>

namespace {
constexpr qint32 TimeOut = 5000;

// Queues one request on the site's queue when the same one is not waiting; true when queued.
bool queueOnce(SiteState *meter, const QString &flag, const QString &file, const QString &request,
               const QString &comment)
{
    INETThread *q = meter->QueObj();
    const QString key = meter->HostPortIDx();
    if (q->InQue(flag, key, file, request))
        return false;
    q->AddQue(flag, key, file, request, TimeOut, comment);
    return true;
}

void queuePage(SiteState *site, const QString &page, const QString &comment)
{
    if (SiteInTable(site))
        queueOnce(site, page, page, QString(), comment);
}
} // namespace

QString LoginQuery()
{
    return QStringLiteral("pwstat_sp=p");
}

QString CommandDescription(const QString &query)
{
    // The first value of each parameter, by name.
    QHash<QString, QString> params;
    for (const QString &pair : query.split(QLatin1Char('&'))) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        if (!params.contains(name))
            params.insert(name, pair.section(QLatin1Char('='), 1));
    }
    if (params.contains(QStringLiteral("pwstat_sp")))
        return QStringLiteral("log in");
    if (params.contains(QStringLiteral("cmd3_sp")))
        return params.value(QStringLiteral("param_sp")) == QLatin1String("1")
                   ? QStringLiteral("alarm label submitted")
                   : QStringLiteral("alarm sequence submitted");
    struct Kind
    {
        const char *param;
        const char *letters;
        const char *description;
    };
    static const Kind kinds[] = {
        {"cmd2_sp", "uvw", "password submitted"},       {"cmd2_sp", "lmnopr", "label submitted"},
        {"cmd2_sp", "ab", "alarm limit submitted"},     {"cmd2_sp", "cdefgh", "alarm delay submitted"},
        {"cmd2_sp", "i", "scalar submitted"},           {"cmd2_sp", "s", "IP address submitted"},
        {"cmd_sp", "a", "alarm enable submitted"},      {"cmd_sp", "e", "channel enable submitted"},
        {"cmd_sp", "t", "temperature scale submitted"}, {"cmd_sp", "comv", "relay command"},
    };
    for (const Kind &k : kinds) {
        const QString letter = params.value(QLatin1String(k.param));
        if (letter.size() == 1 && QByteArray(k.letters).contains(letter.at(0).toLatin1()))
            return QLatin1String(k.description);
    }
    return QStringLiteral("unit command");
}

void doLogin(SiteState *site)
{
    if (!SiteInTable(site))
        return;
    const QString logIn = QStringLiteral("log in");
    if (queueOnce(site, QStringLiteral("GET"), QStringLiteral("get.spi"), LoginQuery(), logIn))
        queueOnce(site, PageParser::LoginPage, PageParser::LoginPage, QString(), logIn);
}

void downloadData(SiteState *site)
{
    const SiteLine *row = LineOfSite(site);
    if (!row || !LineChecked(row))
        return;
    queueOnce(site, PageParser::ValuesPage, PageParser::ValuesPage, QString(), QString());
}

void downloadLabels(SiteState *site)
{
    queuePage(site, PageParser::LabelsPage, QStringLiteral("download labels"));
}

void downloadSettings(SiteState *site)
{
    queuePage(site, PageParser::SettingsPage, QStringLiteral("download settings"));
}

void downloadAlarmData(SiteState *site)
{
    if (!SiteInTable(site))
        return;
    if (site->accLevel() < 1) {
        PrintMsg(site->HostPortIDx(), QStringLiteral("Not Logged in.  Data unavailable."), false);
        // The settings window shows an hourglass on the main window while its downloads are pending.
        RestoreNormalPointer();
        return;
    }
    queueOnce(site, PageParser::AlarmsPage, PageParser::AlarmsPage, QString(),
              QStringLiteral("download alarms information"));
}
