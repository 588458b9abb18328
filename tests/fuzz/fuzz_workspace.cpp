// The reader of workspace files. Properties: what the writer makes of a file that was read reads
// back as the same data (sites, per-site settings, window rectangles, e-mail settings, passwords,
// protected values kept for another user); the count of sites taken before a load agrees with
// the sites read.
#include "FuzzSupport.h"
#include "WorkspaceFormat.h"

#include <QStringList>

namespace {

// Renders "none" when there is no rectangle; otherwise each part becomes its number or "-" when
// that part is missing, joined by commas, so {1200, none, 9000, 6000} gives "1200,-,9000,6000".
QString rect(const std::optional<WorkspaceRect> &r)
{
    if (!r)
        return QStringLiteral("none");
    QStringList parts;
    for (const auto &part : *r)
        parts << (part ? QString::number(*part) : QStringLiteral("-"));
    return parts.join(QLatin1Char(','));
}

QString item(const QString &text)
{
    return text;
}

// Bytes are shown as decimal numbers, so a byte 7 shows as "7" rather than as a control character.
QString item(quint8 byte)
{
    return QString::number(byte);
}

// The item overload is chosen by element type, so a list of strings and a list of bytes share this
// joiner.
template <typename List> QString list(const List &items)
{
    QStringList out;
    for (const auto &i : items)
        out << item(i);
    // Items are joined with character 3, not a comma or space, so a list {"a,b"} and a list
    // {"a","b"} give different lines unless an item itself holds that character.
    return out.join(QChar(3));
}

// Every field of the data, one line each, so that a difference names its field.
QStringList describe(const WorkspaceData &d)
{
    // The order of lines is fixed, since the two descriptions are compared line by line.
    QStringList out{QStringLiteral("main rect ") + rect(d.mainRect)};
    for (const WorkspaceSite &s : d.sites) {
        const LogSettings &l = s.Logging;
        out << QStringLiteral("site ") + s.key << QStringLiteral(" notify ") + list(s.NotifyInfo)
            << QStringLiteral(" log %1 %2 %3 %4 %5 %6")
                   .arg(l.LogFile)
                   .arg(l.LogInt)
                   .arg(l.LogDelInt)
                   .arg(l.LogSizeLimit)
                   .arg(l.LogAutoPrint)
                   .arg(l.LogAutoEmail)
            << QStringLiteral(" details ") + list(l.LogAutoPrintDetails) + QLatin1Char('/') +
                   list(l.LogAutoEmailDetails)
            << QStringLiteral(" mail ") + l.LogEmailAddr + QLatin1Char('/') + l.LogEmailSubj
            << QStringLiteral(" format ") + list(l.LogFormat)
            << QStringLiteral(" symbols ") + list(l.LogAlarmSym)
            << QStringLiteral(" markers %1").arg(l.LogAppendMarkers)
            << QStringLiteral(" password ") + s.accPW + QLatin1Char('/') + s.accPWKept
            << QStringLiteral(" connected %1 shown %2").arg(s.connected).arg(s.detailedOn)
            << QStringLiteral(" rect ") + rect(s.detailedRect);
    }
    const EmailSettingsRecord &m = d.email;
    out << QStringLiteral("emails ") + list(m.Emails)
        << QStringLiteral("smtp %1 %2 %3 %4")
               .arg(m.SMTPServer)
               .arg(m.SMTPPort)
               .arg(m.ReqAuth)
               .arg(m.UseOutlook)
        << QStringLiteral("auth ") + m.AuthUN + QLatin1Char('/') + m.AuthPW + QLatin1Char('/') +
               d.authUNKept + QLatin1Char('/') + d.authPWKept
        << QStringLiteral("sender ") + m.SendersEmail + QLatin1Char('/') + m.SendersName
        << QStringLiteral("texts ") + m.Subject + QLatin1Char('/') + m.AdditionalMsg;
    return out;
}

QString firstDifference(const QStringList &a, const QStringList &b)
{
    // Only the lines both lists share are compared; when they all match, the lists differ only in
    // length and the counts are reported instead.
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return QStringLiteral("read: %1\nwritten and read again: %2")
                .arg(fuzzShown(a[i].toUtf8()), fuzzShown(b[i].toUtf8()));
    return QStringLiteral("%1 lines read, %2 after writing").arg(a.size()).arg(b.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const WorkspaceData read = ParseWorkspace(bytes);
    // The count comes from the same bytes as the parse, so any disagreement is between the two
    // readers alone.
    FUZZ_CHECK(CountWorkspaceSites(bytes) == qsizetype(read.sites.size()),
               QStringLiteral("%1 counted, %2 read").arg(CountWorkspaceSites(bytes)).arg(read.sites.size()));
    // Both results are unused: these run on every input only so that the fuzzer exercises them.
    LooksLikeWorkspace(bytes);
    UnreadableSecrets(read);

    const auto written = BuildWorkspaceBytes(read);
    FUZZ_CHECK(written.notStored.isEmpty(),
               QStringLiteral("secrets left unprotected: ") + written.notStored.join(u", "));
    const QStringList once = describe(read);
    // The written bytes are parsed again and must describe exactly as the first read did.
    const QStringList again = describe(ParseWorkspace(written.bytes));
    FUZZ_CHECK(again == once, firstDifference(once, again));
    return 0;
}
