/*
 * Expands a template's dynamic variables for one site into its current data. The helpers build the
 * plain or HTML form of a lamp state, the relay row and a channel value. The main function
 * substitutes each variable in turn, computing a value only when the text holds that variable.
 * Whether unit texts are HTML-escaped depends on both the HTML flag and the target.
 */
#include "modDynVars.h"

#include "LogClock.h"
#include "LogFormats.h"
#include "SiteState.h"
#include "modMain.h"
#include "modNumberFormat.h"
#include "modRender.h"

namespace {
// The on and off dots differ only in colour: green for on, grey for off.
const QString DotOn =
    QStringLiteral("<span style=\"font-family: Marlett; font-size: 25px; color: #0F0;\">n</span>");
const QString DotOff =
    QStringLiteral("<span style=\"font-family: Marlett; font-size: 25px; color: #CCC;\">n</span>");

QString stateForm(bool on, bool html)
{
    if (html)
        return on ? DotOn : DotOff;
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Only IsOn == 1 counts as on. The plain form is comma-separated; for example, relays on, off, on
// give "1,0,1". The HTML form wraps one dot per relay in a single span that sets the font.
QString relayForm(const LocationRecord &rec, bool html)
{
    QString out;
    if (html) {
        out = QStringLiteral("<span style=\"font-family: Marlett; font-size: 25px;\">");
        for (const RelayInfo &r : rec.Relay)
            out += r.IsOn == 1 ? QStringLiteral("<span style=\"color: #0F0;\">n</span>")
                               : QStringLiteral("<span style=\"color: #CCC;\">n</span>");
        return out + QStringLiteral("</span>");
    }
    for (size_t i = 0; i < rec.Relay.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += rec.Relay[i].IsOn == 1 ? QLatin1Char('1') : QLatin1Char('0');
    }
    return out;
}

// The marker is added only when LogAppendMarkers is set and an alarm is active. A lower alarm
// takes LogAlarmSym[0] even if the upper one is also active. The marker itself is never escaped.
QString valueForm(const LocationRecord &rec, size_t i, bool html, bool escape)
{
    const ChannelInfo &ch = rec.Channels[i];
    const bool lower = rec.LowerAlarm[i].Active;
    const bool inAlarm = lower || rec.UpperAlarm[i].Active;
    QString marker;
    if (rec.Logging.LogAppendMarkers && inAlarm)
        marker = lower ? rec.Logging.LogAlarmSym[0] : rec.Logging.LogAlarmSym[1];
    const QString value = FormatNumber(double(ch.ScaledValue), ch.ValueFormat, 7) + QLatin1Char(' ') +
                          ShownUnits(ch, int(i), rec.TempInCelsius);
    if (!html)
        return value + marker;
    const QString shown = escape ? value.toHtmlEscaped() : value;
    if (!inAlarm)
        return shown + marker;
    // An alarmed value in HTML gets a red background covering both the value and its marker.
    return QStringLiteral("<span style=\"background-color: #F88;\">") + shown + marker +
           QStringLiteral("</span>");
}
} // namespace

QString ProcDynDataReplacements(const SiteState *site, const QString &templateText, DynVarTarget target)
{
    // The site's own log format decides between the HTML and plain forms.
    return ProcDynDataReplacements(site, templateText, target, IsLogFormatHtml(site));
}

QString ProcDynDataReplacements(const SiteState *site, const QString &templateText, DynVarTarget target,
                                bool html)
{
    // A site gone from the table, or a null one, yields the empty text rather than the unexpanded
    // template.
    if (!SiteInTable(site))
        return {};
    const LocationRecord *rec = site->Record();
    QString s = templateText;
    // Texts of the unit (and the operator's host) go into an HTML document only escaped.
    const bool escape = html && target == DynVarTarget::LogDocument;
    auto text = [escape](const QString &t) { return escape ? t.toHtmlEscaped() : t; };

    // A value is made only for a variable the text holds: most texts (an e-mail's subject) hold few,
    // and some values cost (the time stamp reads the clock and the time zone).
    const auto put = [&s](const QString &variable, const auto &value) {
        if (s.contains(variable))
            s.replace(variable, value());
    };
    put(QStringLiteral("%sitename"), [&] { return text(site->HostPortIDx()); });
    put(QStringLiteral("%timestamp"),
        [] { return FormatTime(LogClock::now(), QStringLiteral("MM/DD/YY HH:NN:SS")); });
    // Variable names count from 1 and the arrays from 0, hence n - 1. The lambdas capture n by
    // reference, which works because put calls them at once, before n changes.
    for (size_t n = 1; n <= 4; ++n)
        put(QStringLiteral("%mtrname") + QString::number(n), [&] { return text(rec->Channels[n - 1].Name); });
    for (size_t n = 1; n <= 2; ++n) {
        put(QStringLiteral("%extname") + QString::number(n), [&] { return text(rec->ExtInput[n - 1].Name); });
        put(QStringLiteral("%extval") + QString::number(n),
            [&] { return stateForm(rec->ExtInput[n - 1].IsOn, html); });
    }
    for (size_t n = 1; n <= 2; ++n) {
        put(QStringLiteral("%custname") + QString::number(n),
            [&] { return text(rec->CustomLED[n - 1].Name); });
        put(QStringLiteral("%custval") + QString::number(n),
            [&] { return stateForm(rec->CustomLED[n - 1].IsOn, html); });
    }
    put(QStringLiteral("%relaystates"), [&] { return relayForm(*rec, html); });
    for (size_t n = 1; n <= 4; ++n)
        put(QStringLiteral("%mtrval") + QString::number(n),
            [&] { return valueForm(*rec, n - 1, html, escape); });
    return s;
}
