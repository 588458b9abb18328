/*
 * Turns a command's query into a fixed description chosen from parameter names and single-letter
 * values, so no value of the query reaches the text; the log-in query is a fixed string.
 */
#include "UnitCommands.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

QString LoginQuery()
{
    return QStringLiteral("pwstat_sp=p");
}

QString CommandDescription(const QString &query)
{
    // The first value of each parameter, by name.
    QHash<QString, QString> params;
    // A repeated name keeps its first value: "cmd2_sp=u&cmd2_sp=l" reads as u; a pair without '='
    // gives its name an empty value.
    for (const QString &pair : query.split(QLatin1Char('&'))) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        if (!params.contains(name))
            params.insert(name, pair.section(QLatin1Char('='), 1));
    }
    if (params.contains(QStringLiteral("pwstat_sp")))
        return QStringLiteral("log in");
    // Checked before the table: param_sp exactly "1" means a label, anything else a sequence.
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
    // Table order decides, and only a one-letter value matches: "cmd_sp=t" gives the temperature
    // scale, "cmd_sp=tt" falls through to "unit command".
    for (const Kind &k : kinds) {
        const QString letter = params.value(QLatin1String(k.param));
        if (letter.size() == 1 && QByteArray(k.letters).contains(letter.at(0).toLatin1()))
            return QLatin1String(k.description);
    }
    return QStringLiteral("unit command");
}
