// HTML software logs for tests: a large one whose read takes a while (a table head, then rows of
// about 56 bytes, megabytes of them), a small one of numbered rows, the check that a log holds at
// most one closing line and no row after it, and every archive name of a minute taken.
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

inline constexpr const char *HtmlClosing = "</table></body></html>\r\n";

// Writes a table head and `rows` numbered rows (closed: the closing line after them); the bytes
// written, empty when they could not be.
inline QByteArray writeHtmlLog(const QString &file, int rows, bool closed = false)
{
    QByteArray text = "<html><head></head><body><table>\r\n";
    for (int i = 0; i < rows; ++i)
        text += "<tr><td>10.0.0.5:80</td><td>row " + QByteArray::number(i) + "</td></tr>\r\n";
    if (closed)
        text += HtmlClosing;
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() ? text : QByteArray();
}

// At most one closing line, and no row after it.
inline bool closedAtMostOnce(const QByteArray &text)
{
    return text.count(HtmlClosing) <= 1 && (!text.contains(HtmlClosing) || text.endsWith(HtmlClosing));
}

// Makes an archive name (with its extension) and its 997 counted names: no archive can be made
// under it.
inline void takeEveryArchiveName(const QString &archiveName)
{
    const qsizetype dot = archiveName.lastIndexOf(QLatin1Char('.'));
    QFile(archiveName).open(QIODevice::WriteOnly);
    for (int i = 1; i <= 997; ++i)
        QFile(archiveName.left(dot) + QStringLiteral(" (%1)").arg(i) + archiveName.mid(dot))
            .open(QIODevice::WriteOnly);
}

} // namespace QarnTest
