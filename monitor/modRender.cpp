#include "modRender.h"

#include "AlarmStates.h"
#include "Channel.h"
#include "LED.h"
#include "RelayBox.h"
#include "WorkspaceRecords.h"
#include "frmMain.h"
#include "frmMeter.h"
#include "modConvert.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modSites.h"

#include <QLocale>
#include <QPushButton>
#include <QTextDocument>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cmath>

namespace {

// --- Number patterns ----------------------------------------------------------------------------

struct PatternToken
{
    enum Kind { Zero, Hash, Point, Comma, Percent, Literal } kind;
    QString text; // for Literal
};

QStringList splitSections(const QString &pattern)
{
    QStringList out(QString{});
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            out.last() += c;
            out.last() += pattern[++i];
            continue;
        }
        if (!quoted && c == QLatin1Char(';'))
            out.append(QString{});
        else
            out.last() += c;
    }
    return out;
}

QList<PatternToken> tokenize(const QString &section)
{
    QList<PatternToken> out;
    auto literal = [&out](const QString &t) {
        if (!out.isEmpty() && out.last().kind == PatternToken::Literal)
            out.last().text += t;
        else
            out.append(PatternToken{PatternToken::Literal, t});
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == QLatin1Char('"')) {
            const qsizetype end = section.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            literal(section.mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < section.size())
                literal(QString(section[++i]));
        } else if (c == QLatin1Char('0')) {
            out.append(PatternToken{PatternToken::Zero, {}});
        } else if (c == QLatin1Char('#')) {
            out.append(PatternToken{PatternToken::Hash, {}});
        } else if (c == QLatin1Char('.')) {
            out.append(PatternToken{PatternToken::Point, {}});
        } else if (c == QLatin1Char(',')) {
            out.append(PatternToken{PatternToken::Comma, {}});
        } else if (c == QLatin1Char('%')) {
            out.append(PatternToken{PatternToken::Percent, {}});
        } else {
            literal(QString(c));
        }
    }
    return out;
}

// The decimal digits of a non-negative value rounded to `decimals` places (halves away from zero),
// read from its 15 significant digits so that a value such as 1.005 rounds as it reads.
void roundedDigits(double value, int decimals, QString &intPart, QString &fracPart)
{
    const QString e = QString::number(value, 'e', 14); // d.dddddddddddddde+XX
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(1) + e.mid(2, ePos - 2);
    const int exponent = e.mid(ePos + 1).toInt();
    // Digits before the decimal point: exponent + 1 (may be 0 or negative).
    int pointAt = exponent + 1;
    if (pointAt <= 0) {
        digits = QString(-pointAt + 1, QLatin1Char('0')) + digits;
        pointAt = 1;
    }
    if (digits.size() < pointAt + decimals + 1)
        digits += QString(pointAt + decimals + 1 - digits.size(), QLatin1Char('0'));
    const bool up = digits[pointAt + decimals] >= QLatin1Char('5');
    digits.truncate(pointAt + decimals);
    if (up) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            digits.prepend(QLatin1Char('1'));
            ++pointAt;
        }
    }
    intPart = digits.left(pointAt);
    fracPart = digits.mid(pointAt);
    while (intPart.size() > 0 && intPart[0] == QLatin1Char('0'))
        intPart.remove(0, 1);
}

} // namespace

QString FormatNumber(double value, const QString &pattern)
{
    const QLocale locale;
    if (!std::isfinite(value))
        return QString::number(value);
    if (pattern.isEmpty()) {
        QString plain = QString::number(value, 'g', 15);
        plain.replace(QLatin1Char('.'), locale.decimalPoint());
        return plain;
    }
    const QStringList sections = splitSections(pattern);
    QString section = sections[0];
    bool signInSection = false;
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        signInSection = true;
    } else if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        section = sections[2];
    }
    const QList<PatternToken> tokens = tokenize(section);

    // Where the number stands among the literals, and what its placeholders ask for.
    qsizetype first = -1, last = -1, point = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const auto k = tokens[i].kind;
        if (k == PatternToken::Zero || k == PatternToken::Hash || k == PatternToken::Point ||
            (k == PatternToken::Comma && first >= 0)) {
            if (first < 0)
                first = i;
            last = i;
        }
        if (k == PatternToken::Point && point < 0)
            point = i;
    }
    double v = std::abs(value);
    for (const PatternToken &t : tokens)
        if (t.kind == PatternToken::Percent)
            v *= 100;

    QString prefix, suffix;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const PatternToken &t = tokens[i];
        if (t.kind != PatternToken::Literal && t.kind != PatternToken::Percent)
            continue;
        const QString text = t.kind == PatternToken::Percent ? QStringLiteral("%") : t.text;
        (first < 0 || i < first ? prefix : suffix) += text;
    }
    if (first < 0)
        return prefix + suffix; // no digits in this section

    int minInt = 0, minDec = 0, maxDec = 0, scale = 0;
    bool group = false;
    const qsizetype intEnd = point < 0 ? last + 1 : point;
    for (qsizetype i = first; i < intEnd; ++i) {
        if (tokens[i].kind == PatternToken::Zero)
            ++minInt;
        if (tokens[i].kind == PatternToken::Comma) {
            bool digitFollows = false;
            for (qsizetype j = i + 1; j < intEnd; ++j)
                digitFollows |= tokens[j].kind == PatternToken::Zero || tokens[j].kind == PatternToken::Hash;
            if (digitFollows)
                group = true;
            else
                ++scale; // a comma right before the point divides by a thousand
        }
    }
    if (point >= 0) {
        for (qsizetype i = point + 1; i <= last; ++i) {
            if (tokens[i].kind == PatternToken::Zero) {
                ++maxDec;
                minDec = maxDec;
            } else if (tokens[i].kind == PatternToken::Hash) {
                ++maxDec;
            }
        }
    }
    for (int i = 0; i < scale; ++i)
        v /= 1000;

    QString intPart, fracPart;
    roundedDigits(v, maxDec, intPart, fracPart);
    while (fracPart.size() > minDec && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    const bool isZero = intPart.isEmpty() && std::all_of(fracPart.cbegin(), fracPart.cend(),
                                                         [](QChar d) { return d == QLatin1Char('0'); });
    if (intPart.size() < minInt)
        intPart = QString(minInt - intPart.size(), QLatin1Char('0')) + intPart;
    if (group) {
        const QString sep = locale.groupSeparator();
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, sep);
    }
    QString number = intPart;
    if (point >= 0)
        number += locale.decimalPoint() + fracPart;
    const bool minus = value < 0 && !signInSection && !isZero;
    return prefix + (minus ? QStringLiteral("-") : QString()) + number + suffix;
}

std::optional<quint8> GaugeThreshold(int channelIndex, quint8 tolerance)
{
    // 100 % is the top of the gauge: 255 raw, or 120 on the temperature channel.
    const double factor = channelIndex == 2 ? 1.2 : 2.55;
    return ToWhole<quint8>(double(tolerance) * factor);
}

namespace {

void trap(int number, const QString &description, int line)
{
    TrapError(number, description, QStringLiteral("UpdateData"), QStringLiteral("Module"),
              QStringLiteral("modMain"), line);
}

// Writes a cell only when its text differs, so a page that changes nothing leaves the list alone.
void updateCell(QTreeWidgetItem *row, const QString &columnKey, const QString &text)
{
    const int col = GetColumnIndex(row->treeWidget(), columnKey);
    if (col < 0)
        return; // logged by the lookup; the other cells are still written
    if (row->text(col) != text)
        SetRowCell(row, columnKey, text);
}

QString onOff(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Names come from the unit. A tooltip that looks like markup would be shown as rich text, so such a
// name is shown through an escaped rich text that reads exactly as the name.
QString plainToolTip(const QString &name)
{
    if (!Qt::mightBeRichText(name))
        return name;
    return QStringLiteral("<p style='white-space:pre'>") + name.toHtmlEscaped() + QStringLiteral("</p>");
}

void updateRow(const LocationRecord &rec, QTreeWidgetItem *row)
{
    updateCell(row, QStringLiteral("name"), rec.UnitName);
    for (int i = 0; i < 4; ++i) {
        const ChannelInfo &c = rec.Channels[i];
        updateCell(row, QStringLiteral("ch") + QString::number(i + 1),
                   FormatNumber(double(c.ScaledValue), c.ValueFormat) + QLatin1Char(' ') + c.Units);
    }
    updateCell(row, QStringLiteral("cust"),
               onOff(rec.CustomLED[0].IsOn) + QStringLiteral(", ") + onOff(rec.CustomLED[1].IsOn));
    updateCell(row, QStringLiteral("ext"),
               onOff(rec.ExtInput[0].IsOn) + QStringLiteral(", ") + onOff(rec.ExtInput[1].IsOn));
    QStringList relays;
    for (const RelayInfo &r : rec.Relay)
        relays << QString::number(r.IsOn);
    updateCell(row, QStringLiteral("relays"), relays.join(QStringLiteral(", ")));
}

void updateWindow(const LocationRecord &rec, frmMeter *meter)
{
    // The caption is a property of the window: setting it loads the window first.
    meter->Load();
    meter->setWindowTitle(rec.UnitName + QStringLiteral(" [") + meter->HostPortIDx() + QLatin1Char(']'));

    for (int i = 0; i < 4; ++i) {
        const ChannelInfo &c = rec.Channels[i];
        const ChannelAlarm &lower = rec.LowerAlarm[i];
        const ChannelAlarm &upper = rec.UpperAlarm[i];
        Channel *gauge = meter->CH(i);
        gauge->MeterCaption(c.Name);
        gauge->Enabled(c.MonitorEnabled);
        // The minimum first: a gauge redraws on a new maximum only when it lies above its minimum.
        gauge->MeterMIN(0);
        gauge->MeterMINLabel(FormatNumber(double(c.ScaleMin), QStringLiteral("0.0")));
        gauge->MeterMAX(i == 2 ? 120 : 255);
        gauge->MeterMAXLabel(FormatNumber(double(c.ScaleMax), QStringLiteral("0.0")));
        gauge->MeterValue(c.RawValue);
        gauge->MeterValueLabel(FormatNumber(double(c.ScaledValue), c.ValueFormat));
        gauge->MeterUnitLabel(c.Units);
        // A tolerance beyond the scale is an overflow: the gauge keeps its threshold.
        if (const auto t = GaugeThreshold(i, lower.Tolerance))
            gauge->MeterLower(*t);
        else
            trap(6, QStringLiteral("Overflow"), __LINE__);
        if (const auto t = GaugeThreshold(i, upper.Tolerance))
            gauge->MeterUpper(*t);
        else
            trap(6, QStringLiteral("Overflow"), __LINE__);
        gauge->LowerState(lower.Active);
        gauge->UpperState(upper.Active);
        gauge->ActiveAlarm(lower.Active ? 1 : (upper.Active ? 2 : 0));
        if (i < 2) {
            LED *cust = meter->ledCust(i);
            cust->Enabled(true);
            cust->Caption(rec.CustomLED[i].Name);
            cust->State(rec.CustomLED[i].IsOn);
            LED *ext = meter->ledExt(i);
            ext->Enabled(true);
            ext->Caption(rec.ExtInput[i].Name);
            ext->State(rec.ExtInput[i].IsOn);
        }
        gauge->LowerCaption(plainToolTip(lower.Name));
        gauge->UpperCaption(plainToolTip(upper.Name));
    }

    // The rows' buttons follow the access level, not the record.
    RelayBox *relays = meter->Relays();
    relays->Enabled(true);
    for (int i = 0; i < RelayBox::RowCount; ++i) {
        const RelayInfo &r = rec.Relay[i];
        relays->ButtonCaption(i, r.Name);
        relays->ButtonState(i, r.IsOn == 1);
        relays->LockState(i, r.IsLocked == 1);
    }

    AlarmStates *alarms = meter->AlarmStates();
    alarms->Enabled(true);
    for (int k = 0; k < AlarmStates::AlarmCount; ++k) {
        const bool on =
            k < 8 ? IsBitSet(LoByte(rec.AlarmStateBits), k) : IsBitSet(HiByte(rec.AlarmStateBits), 0);
        alarms->AlarmState(k, on);
        alarms->AlarmCaption(k, rec.AlarmLabel[k]);
        // A sequence's trigger "Disabled" (code 64) fades its caption; a text of another length is
        // not a sequence and changes nothing.
        const QString &seq = rec.AlarmSeq[k];
        if (seq.size() == 11)
            alarms->AlarmEnabled(k, seq[0].unicode() != 64);
    }

    meter->cmdLogNow()->setEnabled(true);
}

} // namespace

void UpdateData(qint16 idx, bool rowFlag)
{
    if (AppClosing)
        return;
    if (!isValidIDx(idx))
        return;
    frmMeter *meter = MeterAt(idx);
    const LocationRecord *rec = LocationAt(idx);
    if (!meter || !rec)
        return;

    if (rowFlag) {
        if (QTreeWidgetItem *row = FindSiteRow(meter->HostPortIDx()))
            updateRow(*rec, row);
    }

    if (AppClosing)
        return;
    if (!meter->Connected())
        return;
    updateWindow(*rec, meter);
}
