/*
 * Recognises archive names by what follows the marker: eight digits, a space, four digits, an
 * optional " (n)" counter, then either the end or one extension holding no further dot.
 * isArchiveOf and logNameOf both rest on isArchiveTail, which also hands back the extension.
 */
#include "ArchiveNames.h"

namespace ArchiveNames {

bool isArchiveTail(QStringView t, QString *ext)
{
    const auto digits = [&t](qsizetype from, qsizetype count) {
        if (t.size() < from + count)
            return false;
        for (qsizetype i = from; i < from + count; ++i)
            if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
                return false;
        return true;
    };
    // For example, in "01022024 1530 (2).log" the digits fill 0–7 and 9–12, so `at` starts at 13.
    if (!digits(0, 8) || t.size() < 13 || t[8] != QLatin1Char(' ') || !digits(9, 4))
        return false;
    qsizetype at = 13;
    // The counter counts only with at least one digit and a closing ")"; otherwise `at` stays 13
    // and the dot test below rejects the name.
    if (t.size() > at + 2 && t[at] == QLatin1Char(' ') && t[at + 1] == QLatin1Char('(')) {
        qsizetype end = at + 2;
        while (end < t.size() && t[end] >= QLatin1Char('0') && t[end] <= QLatin1Char('9'))
            ++end;
        if (end > at + 2 && end < t.size() && t[end] == QLatin1Char(')'))
            at = end + 1;
    }
    if (at == t.size()) {
        if (ext)
            ext->clear();
        return true;
    }
    if (t[at] != QLatin1Char('.') || t.mid(at + 1).contains(QLatin1Char('.')))
        return false;
    if (ext)
        *ext = t.mid(at + 1).toString();
    return true;
}

bool isArchiveOf(const QString &archiveName, const QString &logName)
{
    const qsizetype dot = logName.lastIndexOf(QLatin1Char('.'));
    // A log name without a dot matches only archives without an extension; the prefix match is
    // case-sensitive.
    const QString base = dot < 0 ? logName : logName.left(dot);
    const QString ext = dot < 0 ? QString() : logName.mid(dot + 1);
    const QString prefix = base + Marker;
    QString tailExt;
    return archiveName.startsWith(prefix) &&
           isArchiveTail(QStringView(archiveName).mid(prefix.size()), &tailExt) && tailExt == ext;
}

QString logNameOf(const QString &archiveName)
{
    // Only the last marker is tried; a tail that fails yields an empty name.
    const qsizetype at = archiveName.lastIndexOf(Marker);
    QString ext;
    if (at < 0 || !isArchiveTail(QStringView(archiveName).mid(at + Marker.size()), &ext))
        return {};
    return ext.isEmpty() ? archiveName.left(at) : archiveName.left(at) + QLatin1Char('.') + ext;
}

} // namespace ArchiveNames
