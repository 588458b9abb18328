// The mail client's reader of SMTP replies. Property: the same bytes give the same replies
// (their validity, codes and lines, in the same order) whether they come whole, split at any point,
// or a byte at a time; no reply line is longer than its limit, and after an invalid reply nothing
// more is handed out.
//
// Input: the first two bytes choose the split point, the rest is what the server sent.
#include "FuzzSupport.h"
#include "SmtpReply.h"

namespace {

QString shown(const QList<SmtpReply> &replies)
{
    QStringList out;
    for (const SmtpReply &r : replies)
        out << QStringLiteral("%1 %2 [%3]")
                   .arg(r.valid ? "valid" : "invalid")
                   .arg(r.code)
                   .arg(r.lines.join('|'));
    return fuzzShown(out.join(QStringLiteral("; ")).toUtf8(), 200);
}

bool same(const QList<SmtpReply> &a, const QList<SmtpReply> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].valid != b[i].valid || a[i].code != b[i].code || a[i].lines != b[i].lines)
            return false;
    return true;
}

// Feeds the pieces one after the other and takes every reply handed out after each.
QList<SmtpReply> read(const QList<QByteArrayView> &pieces)
{
    SmtpReplyReader reader;
    QList<SmtpReply> replies;
    bool invalidSeen = false;
    for (const QByteArrayView piece : pieces) {
        reader.feed(piece.toByteArray());
        while (const std::optional<SmtpReply> reply = reader.next()) {
            FUZZ_CHECK(!invalidSeen, QStringLiteral("a reply after an invalid one: %1").arg(shown(replies)));
            // A byte of the line becomes at most the four characters of its escape.
            for (const QString &line : reply->lines)
                FUZZ_CHECK(line.size() <= 4 * SmtpReplyReader::MaxLine,
                           QStringLiteral("a line of %1").arg(line.size()));
            invalidSeen = invalidSeen || !reply->valid;
            replies << *reply;
        }
    }
    return replies;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray bytes = fuzzBytes(data + 2, size - 2);
    const QByteArrayView view(bytes);
    const qsizetype split = (qsizetype(data[0]) << 8 | data[1]) % (bytes.size() + 1);

    const QList<SmtpReply> whole = read({view});
    const QList<SmtpReply> halves = read({view.first(split), view.sliced(split)});
    FUZZ_CHECK(same(halves, whole),
               QStringLiteral("split at %1: %2; whole: %3").arg(split).arg(shown(halves), shown(whole)));

    if (bytes.size() <= 2048) {
        QList<QByteArrayView> bytewise;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytewise << view.sliced(i, 1);
        const QList<SmtpReply> single = read(bytewise);
        FUZZ_CHECK(same(single, whole),
                   QStringLiteral("byte at a time: %1; whole: %2").arg(shown(single), shown(whole)));
    }
    return 0;
}
