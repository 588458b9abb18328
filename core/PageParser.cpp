#include "PageParser.h"

#include "modMain.h"

#include <QSet>

#include <cmath>
#include <optional>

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

// The text of a line, cut to MaxUnitText characters (never between the two halves of a
// character); the name of a text that was cut is added to `cut`.
QString unitText(const QStringList &lines, int i, const QString &page, QStringList *cut)
{
    const QString &text = lines.at(i);
    if (text.size() <= MaxUnitText)
        return sharedText(text);
    if (cut)
        cut->append(TextName(page, i));
    const qsizetype keep = text.at(MaxUnitText - 1).isHighSurrogate() ? MaxUnitText - 1 : MaxUnitText;
    return sharedText(text.left(keep));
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

// The numbers of one page as its fields take them. A number that does not fit its field is an
// overflow: it is reported and the field keeps its value. A page taken whole (the values page) is
// read twice: checked first, writing nothing, and stored only when every number fitted.
struct Numbers
{
    const QStringList &lines;
    QStringList *errors = nullptr;
    bool store = true; // false while the page is checked
    bool fits = true;  // every number read so far fitted its field

    double at(int i) const { return numberAt(lines, i); }
    void overflow(int line)
    {
        fits = false;
        report(errors, 6, QStringLiteral("Overflow"), line);
    }
    // The number of a line that is not a whole-number field: a finite single-precision number,
    // as the unit holds its scalars, scale ends and flags.
    std::optional<float> single(int i, int line)
    {
        const std::optional<float> v = ReadSingle(lines.at(i));
        if (!v)
            overflow(line);
        return v;
    }
};

// Byte, 16-bit and 32-bit fields: rounded half to even, then held to the field's range.
template <typename T> void whole(T &field, Numbers &n, int i, int line)
{
    if (const auto v = ToWhole<T>(n.at(i))) {
        if (n.store)
            field = *v;
    } else {
        n.overflow(line);
    }
}

void single(float &field, Numbers &n, int i, int line)
{
    if (const auto v = n.single(i, line); v && n.store)
        field = *v;
}

// A flag of the values page: true when its number equals `on`.
void flag(bool &field, Numbers &n, int i, float on, int line)
{
    if (const auto v = n.single(i, line); v && n.store)
        field = *v == on;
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

// The fields of the values page, line by line.
void readValues(Numbers &n, LocationRecord &rec)
{
    for (int i = 0; i < 6; ++i)
        whole(rec.Relay[i].IsOn, n, 1 + i, __LINE__);
    for (int i = 0; i < 4; ++i)
        flag(rec.LowerAlarm[i].Active, n, 7 + i, 1, __LINE__);
    for (int i = 0; i < 4; ++i)
        flag(rec.UpperAlarm[i].Active, n, 11 + i, 1, __LINE__);
    for (int i = 0; i < 2; ++i)
        flag(rec.CustomLED[i].IsOn, n, 15 + i, 1, __LINE__);
    for (int i = 0; i < 2; ++i)
        flag(rec.ExtInput[i].IsOn, n, 17 + i, 1, __LINE__);
    for (int i = 0; i < 4; ++i)
        whole(rec.Channels[i].RawValue, n, 19 + i, __LINE__);
    for (int i = 0; i < 4; ++i)
        flag(rec.Channels[i].MonitorEnabled, n, 23 + i, 1, __LINE__);
    for (int i = 0; i < 6; ++i)
        whole(rec.Relay[i].IsLocked, n, 27 + i, __LINE__);
    for (int i = 0; i < 10; ++i)
        flag(rec.AlarmMonEnabled[i], n, 33 + i, 1, __LINE__);
    whole(rec.AlarmStateBits, n, 43, __LINE__);
    for (int i = 0; i < 4; ++i)
        single(rec.Channels[i].Scalar, n, 44 + i, __LINE__);
    for (int i = 0; i < 2; ++i)
        single(rec.Channels[i].ScaleMin, n, 48 + i, __LINE__);
    for (int i = 0; i < 2; ++i)
        single(rec.Channels[i].ScaleMax, n, 50 + i, __LINE__);
    flag(rec.TempInCelsius, n, 52, 1, __LINE__);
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
    Numbers n{lines, errors};
    if (lines.size() > 1)
        whole(accLevel, n, 1, __LINE__);
    else
        missing(__LINE__);
    if (lines.size() > 2)
        whole(rec.FirmwareMajor, n, 2, __LINE__);
    else
        missing(__LINE__);
    if (lines.size() > 3)
        whole(rec.FirmwareMinor, n, 3, __LINE__);
    else
        missing(__LINE__);
    return true;
}

bool StoreValuesPage(const QString &raw, LocationRecord &rec, QStringList *errors)
{
    QStringList l;
    if (!countedLines(raw, ValuesPage, rec, l))
        return false;
    Numbers check{l, errors, false};
    readValues(check, rec);
    if (!check.fits)
        return false;
    Numbers n{l, errors};
    readValues(n, rec);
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

bool StoreLabelsPage(const QString &raw, LocationRecord &rec, QStringList *, QStringList *cut)
{
    QStringList l;
    if (!countedLines(raw, LabelsPage, rec, l))
        return false;
    auto text = [&](int i) { return unitText(l, i, LabelsPage, cut); };
    rec.UnitName = text(1);
    for (int i = 0; i < 4; ++i)
        rec.Channels[i].Name = text(2 + i);
    for (int i = 0; i < 6; ++i)
        rec.Relay[i].Name = text(6 + i);
    for (int i = 0; i < 4; ++i)
        rec.LowerAlarm[i].Name = text(12 + i);
    for (int i = 0; i < 4; ++i)
        rec.UpperAlarm[i].Name = text(16 + i);
    for (int i = 0; i < 2; ++i)
        rec.CustomLED[i].Name = text(20 + i);
    for (int i = 0; i < 2; ++i)
        rec.ExtInput[i].Name = text(22 + i);
    for (int i = 0; i < 3; ++i)
        rec.Channels[i].Units = text(24 + i);
    rec.Channels[3].Units = QStringLiteral("dB");
    return true;
}

bool StoreSettingsPage(const QString &raw, LocationRecord &rec, QStringList *errors)
{
    QStringList l;
    if (!countedLines(raw, SettingsPage, rec, l))
        return false;
    Numbers n{l, errors};
    for (int i = 0; i < 4; ++i)
        whole(rec.LowerAlarm[i].Tolerance, n, 1 + i, __LINE__);
    for (int i = 0; i < 4; ++i)
        whole(rec.UpperAlarm[i].Tolerance, n, 5 + i, __LINE__);
    for (int i = 0; i < 4; ++i)
        whole(rec.LowerOnDelay[i], n, 9 + i, __LINE__);
    for (int i = 0; i < 4; ++i)
        whole(rec.LowerOffDelay[i], n, 13 + i, __LINE__);
    for (int i = 0; i < 4; ++i)
        whole(rec.UpperOnDelay[i], n, 17 + i, __LINE__);
    for (int i = 0; i < 4; ++i)
        whole(rec.UpperOffDelay[i], n, 21 + i, __LINE__);
    for (int i = 0; i < 2; ++i)
        whole(rec.ExtOnDelay[i], n, 25 + i, __LINE__);
    for (int i = 0; i < 2; ++i)
        whole(rec.ExtOffDelay[i], n, 27 + i, __LINE__);
    // The unit reports 0 while it uses its static address.
    rec.StaticIPEnabled = flagIs(l, 29, 0);
    for (int i = 0; i < 4; ++i)
        whole(rec.StaticIP[i], n, 30 + i, __LINE__);
    return true;
}

bool StoreAlarmPage(const QString &raw, LocationRecord &rec, QStringList *, QStringList *cut)
{
    QStringList l;
    if (!countedLines(raw, AlarmsPage, rec, l))
        return false;
    for (int i = 0; i < 9; ++i)
        rec.AlarmSeq[i] = unitText(l, 1 + i, AlarmsPage, cut);
    for (int i = 0; i < 9; ++i)
        rec.AlarmLabel[i] = unitText(l, 10 + i, AlarmsPage, cut);
    return true;
}

QString TextName(const QString &page, int line)
{
    // Each run of lines: its first line, its length, and the name with "%1" for the number.
    struct Run
    {
        int first;
        int count;
        const char *name;
    };
    static constexpr Run labels[] = {{1, 1, "Unit name"},
                                     {2, 4, "Channel %1 name"},
                                     {6, 6, "Relay %1 name"},
                                     {12, 4, "Channel %1 lower name"},
                                     {16, 4, "Channel %1 upper name"},
                                     {20, 2, "Custom LED %1 name"},
                                     {22, 2, "External Input %1 name"},
                                     {24, 3, "Channel %1 unit name"}};
    static constexpr Run alarms[] = {{1, 9, "Alarm #%1 sequence"}, {10, 9, "Alarm #%1 label"}};
    const auto name = [line](const auto &runs) {
        for (const Run &r : runs)
            if (line >= r.first && line < r.first + r.count) {
                const QString n = QString::fromLatin1(r.name);
                return r.count == 1 ? n : n.arg(line - r.first + 1);
            }
        return QString();
    };
    if (page == LabelsPage)
        return name(labels);
    if (page == AlarmsPage)
        return name(alarms);
    return {};
}

} // namespace PageParser
