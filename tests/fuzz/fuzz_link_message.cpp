// The reader of the messages between the main program and its request server (both ends use it).
// Property: every message it takes, framed again, gives exactly the bytes it took; it never takes
// more than the buffer holds nor a message longer than the limit.
#include "FuzzSupport.h"
#include "RequestLink.h"

using namespace RequestLink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray buffer = fuzzBytes(data, size);
    for (;;) {
        const QByteArray before = buffer;
        Message message;
        const Take t = takeMessage(buffer, message);
        if (t != Take::Message) {
            if (t == Take::NeedMore)
                FUZZ_CHECK(buffer == before, fuzzShown(before));
            break;
        }
        const qsizetype taken = before.size() - buffer.size();
        FUZZ_CHECK(taken > 4 && before.endsWith(buffer), fuzzShown(before));
        FUZZ_CHECK(taken - 4 <= qsizetype(MaxMessage), fuzzShown(before));
        const QByteArray again = frame(message);
        FUZZ_CHECK(
            again == before.left(taken),
            QStringLiteral("took %1, framed again %2").arg(fuzzShown(before.left(taken)), fuzzShown(again)));
    }
    return 0;
}
