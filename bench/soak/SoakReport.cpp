/*
 * Turns the driver's samples into printed figures: the table rows, least-squares slopes of memory
 * over the whole run and over its second half, thread and descriptor ranges, and the closing
 * checks. The closing checks compare the alarm mails against the plan and count the units polled
 * again. Small accessor functions pick one figure out of a sample, so slopeKbPerMinute and
 * slopeLine work on any of them through a function pointer. Figures that could not be read are
 * carried as negative numbers: mb shows them as -1 and the slope leaves them out.
 */
#include "SoakReport.h"

#include <QSet>

#include <cstdio>

namespace {
// The target for the program's resident memory over the second half of the run.
constexpr double SlopeTargetKbPerMinute = 5.0;

// A negative KB means the figure is unknown; it is shown as -1 instead of as a tiny negative MB.
double mb(long kb)
{
    return kb < 0 ? -1 : double(kb) / 1024.0;
}

// The site key an alarm e-mail names on its first body line ("http://" and the key).
QByteArray siteOf(const QByteArray &content)
{
    const qsizetype at = content.indexOf("http://");
    return at < 0 ? QByteArray() : content.mid(at + 7, content.indexOf("\r\n", at) - at - 7);
}

long programRss(const SoakSample &s)
{
    return s.program.rssKb;
}
long programAnon(const SoakSample &s)
{
    return s.program.anonKb;
}
long serverRss(const SoakSample &s)
{
    return s.server.rssKb;
}
long serverAnon(const SoakSample &s)
{
    return s.server.anonKb;
}
long mainHeap(const SoakSample &s)
{
    // Heap figures come by position in the HEAP line: 0 is the main heap and 3 the other arenas'
    // KB. A sample without that field gives -1, which the slope skips.
    return long(s.heap.value(0, -1));
}
long arenaHeaps(const SoakSample &s)
{
    return long(s.heap.value(3, -1));
}

void slopeLine(const char *what, const QList<SoakSample> &samples, qint64 half,
               long (*figure)(const SoakSample &), bool target = false)
{
    // The first slope covers every sample. The second covers only those from half the run on, so
    // start-up growth does not weigh in it.
    const double first = slopeKbPerMinute(samples, 0, figure);
    const double second = slopeKbPerMinute(samples, half, figure);
    std::printf("  %-34s %9.1f %12.1f", what, first, second);
    // Only the program's resident memory is held to the target; it is met when the second-half
    // slope is strictly below 5 KB per minute.
    if (target)
        std::printf("   target < %.0f: %s", SlopeTargetKbPerMinute,
                    second < SlopeTargetKbPerMinute ? "met" : "NOT met");
    std::printf("\n");
}

// Lowest and highest of a figure over the run.
template <typename F> QPair<int, int> range(const QList<SoakSample> &samples, F figure)
{
    // With no samples the pair stays INT_MAX and INT_MIN and is printed as such.
    int lo = INT_MAX, hi = INT_MIN;
    for (const SoakSample &s : samples) {
        lo = qMin(lo, figure(s));
        hi = qMax(hi, figure(s));
    }
    return {lo, hi};
}
} // namespace

double slopeKbPerMinute(const QList<SoakSample> &samples, qint64 fromMs, long (*figure)(const SoakSample &))
{
    // Ordinary least squares with x in minutes and y in KB, so the slope comes out directly in KB
    // per minute.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const SoakSample &s : samples) {
        // Samples before fromMs are skipped, and so are unreadable (negative) figures.
        if (s.ms < fromMs || figure(s) < 0)
            continue;
        const double x = double(s.ms) / 60000.0, y = double(figure(s));
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    // d is zero when every kept sample has the same time, and then 0 is returned, as with fewer
    // than two samples. Example: samples at 0, 1 and 2 minutes with 100, 110 and 120 KB give n=3,
    // sx=3, sy=330, sxx=5, sxy=350. Then d=6 and the slope is (1050-990)/6 = 10.
    const double d = n * sxx - sx * sx;
    return n < 2 || d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

void printTableHead()
{
    std::printf(
        "\n  min | program RSS  anon  thr  fd | heap main (free)  arenas n  MB (free) | server RSS  anon  "
        "thr  fd | mails\n");
}

void printTableRow(const SoakSample &s)
{
    // Minutes are whole, truncated from ms. The heap fields are shown in MB except the arena count
    // at index 2, which is printed as a plain number.
    std::printf(
        "%5lld | %11.2f %5.2f %4d %3d | %9.2f (%4.2f) %9lld %5.2f (%4.2f) | %10.2f %5.2f %4d %3d | %5lld\n",
        s.ms / 60000, mb(s.program.rssKb), mb(s.program.anonKb), s.program.threads, s.program.descriptors,
        mb(long(s.heap.value(0, -1))), mb(long(s.heap.value(1, -1))), s.heap.value(2, -1),
        mb(long(s.heap.value(3, -1))), mb(long(s.heap.value(4, -1))), mb(s.server.rssKb), mb(s.server.anonKb),
        s.server.threads, s.server.descriptors, s.mails);
    std::fflush(stdout);
}

AlarmMailCheck checkMails(const QList<ReceivedMail> &mails, const SoakPlan &plan, const QList<quint16> &ports)
{
    // Keys are the host:port text an alarm e-mail names, mapped back to the unit at the same
    // position in ports.
    QHash<QByteArray, int> unitOf;
    for (int i = 0; i < ports.size(); ++i)
        unitOf.insert("127.0.0.1:" + QByteArray::number(ports[i]), i);
    // Per unit and direction ("1" on, "0" off): the switches planned, the mails that came.
    QHash<QByteArray, int> expected, got;
    AlarmMailCheck c;
    for (const SoakEvent &e : plan.events)
        if (e.action == SoakEvent::AlarmOn || e.action == SoakEvent::AlarmOff) {
            // Keys look like "3 1" for unit 3 coming on and "3 0" for it going off; each planned
            // switch adds one.
            ++expected[QByteArray::number(e.unit) + (e.action == SoakEvent::AlarmOn ? " 1" : " 0")];
            ++c.expected;
        }
    for (const ReceivedMail &m : mails) {
        // Only the first recipient decides the kind of mail. Log deliveries are counted apart and
        // take no part in the alarm check.
        const QString to = m.rcptTos.value(0);
        if (to == QLatin1String("logs@plant.test")) {
            ++c.logMails;
            continue;
        }
        const bool on = to == QLatin1String("ops-on@plant.test");
        const int unit = unitOf.value(siteOf(m.content), -1);
        // A mail is stray when its site is none of the units or it went to neither alarm address;
        // stray mails are not counted as received.
        if (unit < 0 || (!on && to != QLatin1String("ops-off@plant.test"))) {
            ++c.stray;
            continue;
        }
        ++c.received;
        ++got[QByteArray::number(unit) + (on ? " 1" : " 0")];
    }
    // The union of both key sets catches mails for a unit and direction never planned as well as
    // planned ones that never came. Each key adds its shortfall to missing or its excess to
    // repeated, e.g. 4 planned and 5 got adds 1 to repeated.
    QSet<QByteArray> keys(expected.keyBegin(), expected.keyEnd());
    for (auto it = got.keyBegin(); it != got.keyEnd(); ++it)
        keys.insert(*it);
    for (const QByteArray &k : keys) {
        const int d = got.value(k) - expected.value(k);
        (d < 0 ? c.missing : c.repeated) += qAbs(d);
    }
    return c;
}

void printClosing(const QList<SoakSample> &samples, qint64 runMs, const SoakPlan &plan,
                  const AlarmMailCheck &mail, int archives, const QList<UnitPolls> &units,
                  const QByteArray &sitesLine, const SoakSample &trimmed)
{
    // The second half starts at runMs/2, e.g. 60 minutes into a 120-minute run.
    const qint64 half = runMs / 2;
    std::printf("\nslopes, KB per minute                  whole run  second half\n");
    slopeLine("program resident (VmRSS)", samples, half, programRss, true);
    slopeLine("program anonymous (RssAnon)", samples, half, programAnon);
    slopeLine("program main heap (malloc)", samples, half, mainHeap);
    slopeLine("program other arenas (malloc)", samples, half, arenaHeaps);
    slopeLine("server resident (VmRSS)", samples, half, serverRss);
    slopeLine("server anonymous (RssAnon)", samples, half, serverAnon);

    const auto pt = range(samples, [](const SoakSample &s) { return s.program.threads; });
    const auto pf = range(samples, [](const SoakSample &s) { return s.program.descriptors; });
    const auto st = range(samples, [](const SoakSample &s) { return s.server.threads; });
    const auto sf = range(samples, [](const SoakSample &s) { return s.server.descriptors; });
    std::printf("threads: program %d-%d, server %d-%d; descriptors: program %d-%d, server %d-%d\n", pt.first,
                pt.second, st.first, st.second, pf.first, pf.second, sf.first, sf.second);
    // The trim line is printed only when there is a last sample to compare with and the after-trim
    // figures were read.
    if (!samples.isEmpty() && trimmed.program.valid())
        std::printf(
            "after malloc_trim at the end: program resident %.2f -> %.2f MB, anonymous %.2f -> %.2f MB\n",
            mb(samples.last().program.rssKb), mb(trimmed.program.rssKb), mb(samples.last().program.anonKb),
            mb(trimmed.program.anonKb));

    std::printf(
        "alarm switches %d (on %d, off %d); alarm mails at the server %d: %d missing, %d repeated, "
        "%d stray -> %s\n",
        mail.expected, plan.alarmOn, plan.alarmOff, mail.received, mail.missing, mail.repeated, mail.stray,
        mail.missing == 0 && mail.repeated == 0 && mail.stray == 0 ? "each exactly once" : "NOT each once");
    std::printf("log deliveries at the server %d; archives written %d\n", mail.logMails, archives);

    // A unit counts once however many faults it had.
    QSet<int> faulted;
    for (const SoakEvent &e : plan.events)
        if (e.action == SoakEvent::Fault)
            faulted.insert(e.unit);
    int back = 0, recent = 0;
    for (int i = 0; i < units.size(); ++i) {
        // A unit counts as polled when it served at least one sound values page and the last one
        // came under a minute ago. Every unit back needs every unit, alarm units included, to
        // pass.
        const bool polled = units[i].values > 0 && units[i].ageMs >= 0 && units[i].ageMs < 60000;
        recent += polled;
        back += polled && faulted.contains(i);
    }
    std::printf(
        "faults %d on %lld units; units polled again after their fault %d of %lld; units polled in the "
        "last minute %d of %lld -> %s\n",
        plan.faults, qint64(faulted.size()), back, qint64(faulted.size()), recent, qint64(units.size()),
        recent == units.size() && !units.isEmpty() ? "every unit back" : "NOT every unit back");
    std::printf("program: %s (logged in, sites, mails queued)\n", sitesLine.constData());
    std::fflush(stdout);
}
