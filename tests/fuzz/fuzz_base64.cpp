// Base64 of the stored secrets. Properties: decoding what was encoded gives the input back, for
// bytes and for texts of the code page; an encoding has four characters of the alphabet for every
// three bytes; decoding any text ends without harm.
#include "Ansi.h"
#include "Base64.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);

    const QByteArray encoded = Base64EncodeBytes(bytes);
    FUZZ_CHECK(encoded.size() == (bytes.size() + 2) / 3 * 4, fuzzShown(bytes));
    for (char c : encoded)
        FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                       c == '/' || c == '=',
                   fuzzShown(encoded));
    FUZZ_CHECK(Base64DecodeBytes(encoded) == bytes, fuzzShown(bytes));

    const QString text = Ansi::toUnicode(bytes);
    FUZZ_CHECK(Base64Decode(Base64Encode(text)) == text, fuzzShown(bytes));

    // Any text: decoded without harm, and a result re-encodes to a valid encoding of itself.
    const QByteArray decoded = Base64DecodeBytes(bytes);
    FUZZ_CHECK(decoded.size() <= bytes.size() / 4 * 3, fuzzShown(bytes));
    FUZZ_CHECK(Base64DecodeBytes(Base64EncodeBytes(decoded)) == decoded, fuzzShown(bytes));
    Base64Decode(text);
    return 0;
}
