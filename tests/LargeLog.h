// A large HTML software log for tests that need a read of it to take a while: a table head, then
// rows of about 56 bytes, megabytes of them.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

namespace QarnTest {

inline bool writeLargeHtmlLog(const QString &file, int megabytes)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write("<html><head></head><body><table>\r\n") <= 0)
        return false;
    const QByteArray row = "<tr><td>03/10/26 09:00:00</td><td><b>1.00</b></td></tr>\r\n";
    const QByteArray rows = row.repeated((1 << 20) / row.size()); // about a megabyte
    for (int i = 0; i < megabytes; ++i)
        if (f.write(rows) != rows.size())
            return false;
    return true;
}

} // namespace QarnTest
