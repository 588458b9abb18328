// The reader of settings export files. Properties: a file beyond the size or line limits is refused
// before it is read, and every file within them has no line longer than the limit; a value is taken only
// under a key of the file, as one line without its key and separator; every alarm sequence and label taken
// passes the checks that keep it off the unit otherwise (11 characters of codes a unit takes, labels of at
// most 14 characters without "&", "=", "#" or "?"); what was read, written as a file, is 83 lines and reads
// back as the same values, sequences and labels with no line refused.
#include "AlarmSequence.h"
#include "FuzzSupport.h"
#include "UnitSettingsFile.h"

#include <QSet>
#include <QStringList>

namespace {

using namespace UnitSettingsFile;

// Every key, sequence and label of what was read, one line each, so that a difference names it.
QStringList describe(const Imported &in)
{
    QStringList out;
    for (const QString &key : SettingKeys() + LabelKeys())
        out << key + (in.values.contains(key) ? QStringLiteral(" = ") + in.values.value(key)
                                              : QStringLiteral(" -"));
    for (size_t i = 0; i < in.sequences.size(); ++i)
        out << QStringLiteral("sequence %1 %2").arg(i + 1).arg(in.sequences[i].value_or(QStringLiteral("-")));
    for (size_t i = 0; i < in.labels.size(); ++i)
        out << QStringLiteral("label %1 %2").arg(i + 1).arg(in.labels[i].value_or(QStringLiteral("-")));
    return out;
}

QString firstDifference(const QStringList &a, const QStringList &b)
{
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return QStringLiteral("read: %1\nwritten and read again: %2")
                .arg(fuzzShown(a[i].toUtf8()), fuzzShown(b[i].toUtf8()));
    return QStringLiteral("%1 lines read, %2 after writing").arg(a.size()).arg(b.size());
}

bool oneLine(const QString &text)
{
    return !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const QString refusal = LimitRefusal(bytes);
    if (!refusal.isEmpty()) {
        // Refused, so never read: it must be beyond a limit indeed.
        bool longLine = false;
        for (const QByteArray &line : QByteArray(bytes).replace('\r', '\n').split('\n'))
            longLine = longLine || line.size() > MaxLineLength;
        FUZZ_CHECK(bytes.size() > MaxFileSize || longLine, refusal);
        return 0;
    }
    FUZZ_CHECK(bytes.size() <= MaxFileSize, QStringLiteral("%1 bytes taken").arg(bytes.size()));
    const Imported read = Read(bytes);

    static const QSet<QString> keys = [] {
        const QStringList all = SettingKeys() + LabelKeys();
        return QSet<QString>(all.begin(), all.end());
    }();
    for (auto it = read.values.cbegin(); it != read.values.cend(); ++it) {
        FUZZ_CHECK(keys.contains(it.key()), QStringLiteral("unknown key ") + it.key());
        FUZZ_CHECK(oneLine(it.value()), it.key());
        FUZZ_CHECK(!it.value().contains(it.key() + Separator),
                   it.key() + QStringLiteral(" keeps its key: ") + fuzzShown(it.value().toUtf8()));
    }
    for (const auto &s : read.sequences)
        if (s)
            FUZZ_CHECK(AlarmSequence::SequenceRefusal(*s).isEmpty(),
                       QStringLiteral("sequence taken: ") + fuzzShown(s->toUtf8()));
    for (const auto &l : read.labels)
        if (l)
            FUZZ_CHECK(AlarmSequence::LabelRefusal(*l).isEmpty(),
                       QStringLiteral("label taken: ") + fuzzShown(l->toUtf8()));
    for (const QString &why : read.refused)
        FUZZ_CHECK(why.startsWith(QLatin1String("Line ")), why);

    // Written back, with an empty value, "@@@@@@@@@@@" (a disabled alarm) and an empty label
    // where the file held none.
    Contents contents;
    for (const QString &key : SettingKeys() + LabelKeys())
        contents.values.insert(key, read.values.value(key));
    for (size_t i = 0; i < contents.sequences.size(); ++i) {
        contents.sequences[i] = read.sequences[i].value_or(QString(AlarmSequence::Length, QLatin1Char('@')));
        contents.labels[i] = read.labels[i].value_or(QString());
    }
    const QByteArray written = Write(contents);
    FUZZ_CHECK(written.count("\r\n") == LineCount && written.endsWith("\r\n") &&
                   written.count('\r') == LineCount && written.count('\n') == LineCount,
               QStringLiteral("not %1 lines: ").arg(LineCount) + fuzzShown(written, 400));

    // What was written back is read back by the program, within its limits.
    FUZZ_CHECK(LimitRefusal(written).isEmpty(), LimitRefusal(written));
    const Imported again = Read(written);
    FUZZ_CHECK(again.refused.isEmpty(), again.refused.join(u'\n'));
    Imported expected = read;
    expected.values.clear();
    for (auto it = contents.values.cbegin(); it != contents.values.cend(); ++it)
        expected.values.insert(it.key(), it.value());
    for (size_t i = 0; i < contents.sequences.size(); ++i) {
        expected.sequences[i] = contents.sequences[i];
        expected.labels[i] = contents.labels[i];
    }
    const QStringList once = describe(expected);
    const QStringList twice = describe(again);
    FUZZ_CHECK(twice == once, firstDifference(once, twice));
    return 0;
}
