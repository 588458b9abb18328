// The reader and writer of Settings.ini. Properties: a value written reads back as written
// (trimmed, surrounding quotes removed); writing one key changes no other key the program reads;
// writing the same value again changes nothing; only a value that cannot be one line is refused.
//
// Input: the first byte chooses the key, the second the length of the value, then the value, then
// the file's contents (all Windows-1252).
#include "Ansi.h"
#include "FuzzSupport.h"
#include "IniFile.h"

#include <QStringList>

namespace {

// The keys the program reads from Settings.ini, and one of another section.
const QStringList Keys{QStringLiteral("QarnGUI/ScanInterval"),  QStringLiteral("QarnGUI/ForceConnect"),
                       QStringLiteral("QarnGUI/LoadOPT"),       QStringLiteral("QarnGUI/LoadLASTFILE"),
                       QStringLiteral("QarnGUI/LoadCONSTFILE"), QStringLiteral("QarnGUI/HelpURL"),
                       QStringLiteral("Other/ScanInterval")};

const QString Default = QStringLiteral("(missing)");

QString read(const QByteArray &contents, const QString &key)
{
    return IniFile::readStringIn(contents, key.section(QLatin1Char('/'), 0, 0),
                                 key.section(QLatin1Char('/'), 1), Default);
}

// What a value reads back as: trimmed, and without one pair of surrounding quotes.
QString expectedBack(const QString &value)
{
    const QString v = value.trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size - 2 < data[1])
        return 0;
    const QString key = Keys[data[0] % Keys.size()];
    const QString value = Ansi::toUnicode(fuzzBytes(data + 2, data[1]));
    const QByteArray contents = fuzzBytes(data + 2 + data[1], size - 2 - data[1]);

    QStringList before;
    for (const QString &k : Keys)
        before << read(contents, k);

    const QString section = key.section(QLatin1Char('/'), 0, 0);
    const QString name = key.section(QLatin1Char('/'), 1);
    const auto written = IniFile::withString(contents, section, name, value);
    if (!written) {
        // Refused: only a value that cannot be one line is.
        FUZZ_CHECK(value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')),
                   fuzzShown(Ansi::fromUnicode(value)));
        return 0;
    }
    const QByteArray after = *written;
    const QString detail =
        QStringLiteral("%1 = %2 into %3").arg(key, fuzzShown(Ansi::fromUnicode(value)), fuzzShown(contents));
    FUZZ_CHECK(read(after, key) == expectedBack(value),
               detail + QStringLiteral(" reads back as ") + read(after, key));
    for (qsizetype i = 0; i < Keys.size(); ++i)
        if (Keys[i] != key)
            FUZZ_CHECK(read(after, Keys[i]) == before[i], detail + QStringLiteral(" changed ") + Keys[i]);
    FUZZ_CHECK(IniFile::withString(after, section, name, value) == after,
               detail + QStringLiteral(" again changed the file"));
    return 0;
}
