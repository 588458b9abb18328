#include "PageParser.h"

#include "modMain.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace PageParser {

namespace {
const TrapSite Site{QStringLiteral("LocationThread_DownloadComplete"), QStringLiteral("User Control"),
                    QStringLiteral("INETThread")};

// A name or alarm text read from a unit's page, shared with every record holding the same text: a
// plant's units mostly carry the same labels (a relay's name, a unit of measure, an alarm's
// label), which would otherwise be held once per site. Texts no record holds any more are dropped
// whenever the pool has doubled since it was last swept.
QString sharedText(const QString &text)
{
    static QSet<QString> pool;
    static qsizetype sweptSize = 256;
    if (text.isEmpty())
        return text;
    if (const auto it = pool.constFind(text); it != pool.cend())
        return *it;
    pool.insert(text);
    if (pool.size() > 2 * sweptSize) {
        pool.removeIf([](const QString &kept) { return kept.isDetached(); });
        sweptSize = qMax<qsizetype>(256, pool.size());
    }
    return text;
}

double numberAt(const QStringList &lines, int i)
{
    return ReadNumber(lines.at(i));
}

// A trapped error: kept for the caller, or written at once.
void report(QStringList *errors, int number, const QString &description, int line)
{
    const QString msg = ErrorMessage(number, description, Site.procedure, Site.kind, Site.object, line);
    if (errors)
        errors->append(msg);
    else
        WriteErrorLog(msg);
}

// Byte, 16-bit and 32-bit fields: rounded half to even; an overflow is reported and the field
// keeps its old value.
template <typename T> void whole(T &field, const QStringList &lines, int i, int line, QStringList *errors)
{
    if (const auto v = ToWhole<T>(numberAt(lines, i)))
        field = *v;
    else
        report(errors, 6, QStringLiteral("Overflow"), line);
}

void single(float &field, const QStringList &lines, int i, int line, QStringList *errors)
{
    const double v = numberAt(lines, i);
    if (std::fabs(v) > std::numeric_limits<float>::max()) {
        report(errors, 6, QStringLiteral("Overflow"), line);
        return;
    }
    field = static_cast<float>(v);
}

bool flagIs(const QStringList &lines, int i, double value)
{
    return numberAt(lines, i) == value;
}

// The lines of a counted page with the firmware tolerance applied; false when the page is refused
// for its size or its count is wrong.
bool countedLines(const QString &raw, const QString &page, const LocationRecord &rec, QStringList &lines)
{
    return SplitPage(raw, PageLineLimit(page), lines) &&
           CheckCount(lines, PageLineCount(page), rec.FirmwareMajor, rec.FirmwareMinor);
}
} // namespace

bool IsPageName(const QString &page)
{
    return page == LoginPage || page == ValuesPage || page == LabelsPage || page == SettingsPage ||
           page == AlarmsPage;
}

int PageLineCount(const QString &page)
{
    if (page == ValuesPage)
        return 54;
    if (page == LabelsPage)
        return 28;
    if (page == SettingsPage)
        return 35;
    if (page == AlarmsPage)
        return 20;
    return 0;
}

int PageLineLimit(const QString &page)
{
    const int count = PageLineCount(page);
    return count > 0 ? 2 * count : 64;
}

QStringList SplitLines(const QString &raw)
{
    return raw.split(QStringLiteral("\r\n"), Qt::KeepEmptyParts);
}

bool SplitPage(const QString &raw, int maxLines, QStringList &lines)
{
    lines.clear();
    if (raw.size() > MaxPageSize)
        return false;
    // The line ends are counted first, and only up to the limit, so that a page of a million
    // lines costs no more than one of the limit's size.
    const QLatin1StringView lineEnd("\r\n");
    int count = 1;
    for (qsizetype at = raw.indexOf(lineEnd); at >= 0; at = raw.indexOf(lineEnd, at + 2))
        if (++count > maxLines)
            return false;
    lines = SplitLines(raw);
    return true;
}

bool CheckCount(QStringList &lines, int count, quint8 firmwareMajor, quint8 firmwareMinor)
{
    if (lines.size() != count && firmwareMajor == 1 && firmwareMinor >= 3 && firmwareMinor <= 5) {
        while (lines.size() > count)
            lines.removeLast();
        while (lines.size() < count)
            lines.append(QString());
    }
    return lines.size() == count;
}

QString AccessLevelText(qint16 level)
{
    switch (level) {
    case 1:
        return QStringLiteral("Reader");
    case 2:
        return QStringLiteral("Controller");
    case 3:
        return QStringLiteral("Admin");
    default:
        return {};
    }
}

bool StoreLoginPage(const QString &raw, qint16 &accLevel, LocationRecord &rec, QStringList *errors)
{
    QStringList lines;
    if (!SplitPage(raw, PageLineLimit(LoginPage), lines))
        return false;
    auto missing = [errors](int line) { report(errors, 9, QStringLiteral("Subscript out of range"), line); };
    if (lines.size() > 1)
        whole(accLevel, lines, 1, __LINE__, errors);
    else
        missing(__LINE__);
    if (lines.size() > 2)
        whole(rec.FirmwareMajor, lines, 2, __LINE__, errors);
    else
        missing(__LINE__);
    if (lines.size() > 3)
        whole(rec.FirmwareMinor, lines, 3, __LINE__, errors);
    else
        missing(__LINE__);
    return true;
}

bool StoreValuesPage(const QString &raw, LocationRecord &rec, QStringList *errors)
{
    QStringList l;
    if (!countedLines(raw, ValuesPage, rec, l))
        return false;
    for (int i = 0; i < 6; ++i)
        whole(rec.Relay[i].IsOn, l, 1 + i, __LINE__, errors);
    for (int i = 0; i < 4; ++i)
        rec.LowerAlarm[i].Active = flagIs(l, 7 + i, 1);
    for (int i = 0; i < 4; ++i)
        rec.UpperAlarm[i].Active = flagIs(l, 11 + i, 1);
    for (int i = 0; i < 2; ++i)
        rec.CustomLED[i].IsOn = flagIs(l, 15 + i, 1);
    for (int i = 0; i < 2; ++i)
        rec.ExtInput[i].IsOn = flagIs(l, 17 + i, 1);
    for (int i = 0; i < 4; ++i)
        whole(rec.Channels[i].RawValue, l, 19 + i, __LINE__, errors);
    for (int i = 0; i < 4; ++i)
        rec.Channels[i].MonitorEnabled = flagIs(l, 23 + i, 1);
    for (int i = 0; i < 6; ++i)
        whole(rec.Relay[i].IsLocked, l, 27 + i, __LINE__, errors);
    for (int i = 0; i < 10; ++i)
        rec.AlarmMonEnabled[i] = flagIs(l, 33 + i, 1);
    whole(rec.AlarmStateBits, l, 43, __LINE__, errors);
    for (int i = 0; i < 4; ++i)
        single(rec.Channels[i].Scalar, l, 44 + i, __LINE__, errors);
    for (int i = 0; i < 2; ++i)
        single(rec.Channels[i].ScaleMin, l, 48 + i, __LINE__, errors);
    for (int i = 0; i < 2; ++i)
        single(rec.Channels[i].ScaleMax, l, 50 + i, __LINE__, errors);
    rec.TempInCelsius = flagIs(l, 52, 1);
    ComputeChannelValues(rec);
    return true;
}

void ComputeChannelValues(LocationRecord &rec)
{
    auto &ch = rec.Channels;
    ch[2].ScaleMin = -20;
    ch[2].ScaleMax = 100;
    ch[3].ScaleMin = -40;
    ch[3].ScaleMax = 6;
    for (int i = 0; i < 4; ++i) {
        ChannelInfo &c = ch[i];
        if (c.ValueFormat.isEmpty())
            c.ValueFormat = QStringLiteral("0.00");
        // The input voltage.
        c.ScaledValue = static_cast<float>(double(c.RawValue) / 256.0 * 5.0);
        switch (i) {
        case 2: // temperature: degrees Celsius, then Fahrenheit unless the unit reports Celsius
            c.ScaledValue = static_cast<float>((double(c.ScaledValue) - 0.4) / 0.0195 + double(c.Scalar));
            if (!rec.TempInCelsius) {
                c.ScaledValue = static_cast<float>(double(c.ScaledValue) * 1.8 + 32.0);
                c.ScaleMin = static_cast<float>(double(c.ScaleMin) * 1.8 + 32.0);
                c.ScaleMax = static_cast<float>(double(c.ScaleMax) * 1.8 + 32.0);
            }
            break;
        case 3: // level in decibels, with 0 V read as 0.01 V
            if (c.ScaledValue == 0)
                c.ScaledValue = 0.01f;
            c.ScaledValue = static_cast<float>(20.0 * std::log(double(c.ScaledValue)) / std::log(10.0));
            break;
        default:
            c.ScaledValue = static_cast<float>(double(c.ScaledValue) * double(c.Scalar));
            break;
        }
    }
}

bool StoreLabelsPage(const QString &raw, LocationRecord &rec, QStringList *errors)
{
    QStringList l;
    if (!countedLines(raw, LabelsPage, rec, l))
        return false;
    rec.UnitName = sharedText(l[1]);
    for (int i = 0; i < 4; ++i)
        rec.Channels[i].Name = sharedText(l[2 + i]);
    for (int i = 0; i < 6; ++i)
        rec.Relay[i].Name = sharedText(l[6 + i]);
    for (int i = 0; i < 4; ++i)
        rec.LowerAlarm[i].Name = sharedText(l[12 + i]);
    for (int i = 0; i < 4; ++i)
        rec.UpperAlarm[i].Name = sharedText(l[16 + i]);
    for (int i = 0; i < 2; ++i)
        rec.CustomLED[i].Name = sharedText(l[20 + i]);
    for (int i = 0; i < 2; ++i)
        rec.ExtInput[i].Name = sharedText(l[22 + i]);
    for (int i = 0; i < 3; ++i)
        rec.Channels[i].Units = sharedText(l[24 + i]);
    rec.Channels[3].Units = QStringLiteral("dB");
    return true;
}

bool StoreSettingsPage(const QString &raw, LocationRecord &rec, QStringList *errors)
{
    QStringList l;
    if (!countedLines(raw, SettingsPage, rec, l))
        return false;
    for (int i = 0; i < 4; ++i)
        whole(rec.LowerAlarm[i].Tolerance, l, 1 + i, __LINE__, errors);
    for (int i = 0; i < 4; ++i)
        whole(rec.UpperAlarm[i].Tolerance, l, 5 + i, __LINE__, errors);
    for (int i = 0; i < 4; ++i)
        whole(rec.LowerOnDelay[i], l, 9 + i, __LINE__, errors);
    for (int i = 0; i < 4; ++i)
        whole(rec.LowerOffDelay[i], l, 13 + i, __LINE__, errors);
    for (int i = 0; i < 4; ++i)
        whole(rec.UpperOnDelay[i], l, 17 + i, __LINE__, errors);
    for (int i = 0; i < 4; ++i)
        whole(rec.UpperOffDelay[i], l, 21 + i, __LINE__, errors);
    for (int i = 0; i < 2; ++i)
        whole(rec.ExtOnDelay[i], l, 25 + i, __LINE__, errors);
    for (int i = 0; i < 2; ++i)
        whole(rec.ExtOffDelay[i], l, 27 + i, __LINE__, errors);
    // The unit reports 0 while it uses its static address.
    rec.StaticIPEnabled = flagIs(l, 29, 0);
    for (int i = 0; i < 4; ++i)
        whole(rec.StaticIP[i], l, 30 + i, __LINE__, errors);
    return true;
}

bool StoreAlarmPage(const QString &raw, LocationRecord &rec, QStringList *errors)
{
    QStringList l;
    if (!countedLines(raw, AlarmsPage, rec, l))
        return false;
    for (int i = 0; i < 9; ++i)
        rec.AlarmSeq[i] = sharedText(l[1 + i]);
    for (int i = 0; i < 9; ++i)
        rec.AlarmLabel[i] = sharedText(l[10 + i]);
    return true;
}

} // namespace PageParser
