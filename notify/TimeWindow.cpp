/*
 * Reads the daily window texts for two readers and writes them back. Classify and IsInside decide,
 * for the notification pass, whether the local time falls inside a window. EditorKind, EditorTimes
 * and Specified turn a text into the editor's choice and four boxes, and join the boxes again. The
 * two classifiers differ: "0800-1700" is Never to Classify (no ":") but Specified to EditorKind,
 * and "always" is Always only to Classify.
 */
#include "TimeWindow.h"

#include "modConvert.h"

#include <QStringList>

namespace TimeWindow {

Kind Classify(const QString &window)
{
    if (window.contains(QLatin1Char(':')))
        return Kind::Specified;
    if (window.compare(Always, Qt::CaseInsensitive) == 0 || window == QLatin1String("1"))
        return Kind::Always;
    return Kind::Never;
}

bool IsInside(const QString &window, const QTime &localTime)
{
    switch (Classify(window)) {
    case Kind::Always:
        return true;
    case Kind::Never:
        return false;
    case Kind::Specified:
        break;
    }
    QString w = window;
    w.remove(QLatin1Char(':'));
    const qsizetype first = w.indexOf(QLatin1Char('-'));
    if (first < 0)
        return false;
    const double start = ReadNumber(QStringView(w).left(first));
    const double end = ReadNumber(QStringView(w).mid(w.lastIndexOf(QLatin1Char('-')) + 1));
    const double now = localTime.hour() * 100 + localTime.minute();
    // Same-day window: "08:00 - 17:30" at 12:05 gives 800 <= 1205 < 1730, so it is inside; an
    // equal start and end never passes.
    if (end >= start)
        return start <= now && now < end;
    // Across midnight, "22:00 - 06:00" holds 23:30 (2330) and 05:45 (545) but not 12:00.
    return now >= start || now < end;
}

Kind EditorKind(const QString &window)
{
    if (window.contains(QLatin1Char('-')))
        return Kind::Specified;
    if (window == Always || window == QLatin1String("1"))
        return Kind::Always;
    return Kind::Never;
}

Times EditorTimes(const QString &window)
{
    const QStringList ends = window.split(QLatin1Char('-'));
    const QStringList start = ends.value(0).split(QLatin1Char(':'));
    // Without a "-", ends.value(1) is empty, so both end boxes come out empty.
    const QStringList end = ends.value(1).split(QLatin1Char(':'));
    return {start.value(0).trimmed(), start.value(1).trimmed(), end.value(0).trimmed(),
            end.value(1).trimmed()};
}

QString Specified(const Times &t)
{
    return t.startHH.trimmed() + QLatin1Char(':') + t.startMM.trimmed() + QStringLiteral(" - ") +
           t.endHH.trimmed() + QLatin1Char(':') + t.endMM.trimmed();
}

} // namespace TimeWindow
