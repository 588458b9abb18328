// The request server's reader of HTTP answers. Property: the same bytes give the same result
// (complete or not, status, body) whether they come whole, split at any point, or a byte at a time,
// and no body is ever larger than the limit.
//
// Input: the first two bytes choose the split point, the rest is what the peer sent before it
// closed the connection.
#include "FuzzSupport.h"
#include "HttpAnswer.h"

namespace {

struct Outcome
{
    HttpAnswer::Result beforeClose;
    HttpAnswer::Result atClose;
    int status;
    QByteArray body;
};

QString shown(const Outcome &o)
{
    return QStringLiteral("before close %1, at close %2, status %3, body %4")
        .arg(int(o.beforeClose))
        .arg(int(o.atClose))
        .arg(o.status)
        .arg(fuzzShown(o.body, 60));
}

bool operator==(const Outcome &a, const Outcome &b)
{
    return a.beforeClose == b.beforeClose && a.atClose == b.atClose && a.status == b.status &&
           a.body == b.body;
}

template <typename Feed> Outcome read(Feed feed)
{
    HttpAnswer answer;
    Outcome o;
    o.beforeClose = feed(answer);
    o.atClose = answer.close();
    o.status = answer.status();
    o.body = answer.body();
    FUZZ_CHECK(o.body.size() <= HttpAnswer::MaxBody, shown(o));
    FUZZ_CHECK(o.atClose == HttpAnswer::Result::Complete || (o.status == 0 && o.body.isEmpty()), shown(o));
    FUZZ_CHECK(o.beforeClose == HttpAnswer::Result::NeedMore || o.atClose == o.beforeClose, shown(o));
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray bytes = fuzzBytes(data + 2, size - 2);
    const qsizetype split = (qsizetype(data[0]) << 8 | data[1]) % (bytes.size() + 1);

    const Outcome whole = read([&](HttpAnswer &a) { return a.feed(bytes); });
    const Outcome halves = read([&](HttpAnswer &a) {
        a.feed(QByteArrayView(bytes).first(split));
        return a.feed(QByteArrayView(bytes).sliced(split));
    });
    FUZZ_CHECK(halves == whole,
               QStringLiteral("split at %1: %2; whole: %3").arg(split).arg(shown(halves), shown(whole)));

    if (bytes.size() <= 2048) {
        const Outcome bytewise = read([&](HttpAnswer &a) {
            HttpAnswer::Result r = a.result();
            for (qsizetype i = 0; i < bytes.size(); ++i)
                r = a.feed(QByteArrayView(bytes).sliced(i, 1));
            return r;
        });
        FUZZ_CHECK(bytewise == whole,
                   QStringLiteral("byte at a time: %1; whole: %2").arg(shown(bytewise), shown(whole)));
    }
    return 0;
}
