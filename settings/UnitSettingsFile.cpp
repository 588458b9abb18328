#include "UnitSettingsFile.h"

#include "AlarmSequence.h"
#include "Ansi.h"
#include "FileSave.h"
#include "SettingsCommands.h"
#include "modHelpers.h"
#include "modMain.h"

#include <QFile>

namespace UnitSettingsFile {

namespace {
const QByteArray LineEnd = "\r\n";

QString arrayName(const char *name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// The file's lines without their ends (CR LF, LF or CR); nothing after a final line end.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            lines << line;
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// Reads the file line by line, by position.
class LineReader
{
public:
    explicit LineReader(const QByteArray &bytes) : m_lines(splitLines(Ansi::toUnicode(bytes))) {}
    std::optional<QString> next()
    {
        if (m_pos >= m_lines.size())
            return std::nullopt;
        return m_lines[m_pos++];
    }
    int lineNumber() const { return int(m_pos); } // of the line last read
private:
    QStringList m_lines;
    qsizetype m_pos = 0;
};

// The line with every occurrence of tag taken out, again until none is left (taking one out can
// join the text around it into another), in one pass: each character goes onto the result, and
// whenever the result then ends with the tag, the tag comes off again. A tag ends with the only ">"
// it holds, so two occurrences never overlap and the order of taking them out does not matter.
QString withoutTag(const QString &line, const QString &tag)
{
    QString out;
    out.reserve(line.size());
    const QChar last = tag.back();
    for (const QChar c : line) {
        out += c;
        if (c == last && out.endsWith(tag))
            out.chop(tag.size());
    }
    return out;
}

// Value lines: a line counts when it carries its key and the separator anywhere; the value is the
// line with every occurrence of that text taken out (withoutTag), so that the value written back
// reads back the same. False at the end of the file.
bool readValues(LineReader &in, const QStringList &keys, Imported &out)
{
    for (const QString &key : keys) {
        std::optional<QString> line = in.next();
        if (!line)
            return false;
        const QString tag = key + Separator;
        if (line->contains(tag)) {
            out.values.insert(key, withoutTag(*line, tag));
        } else
            out.refused << QStringLiteral("Line %1: does not hold %2").arg(in.lineNumber()).arg(tag);
    }
    return true;
}

// The next line is the section line; false (the section is not read) when it is not.
bool readSection(LineReader &in, const QString &section, const char *what, Imported &out)
{
    const std::optional<QString> line = in.next();
    if (!line)
        return false;
    if (*line == section)
        return true;
    out.refused << QStringLiteral("Line %1: not %2, so %3 were not read")
                       .arg(in.lineNumber())
                       .arg(section)
                       .arg(QLatin1String(what));
    return false;
}

// Nine alarm lines of one kind, each taken when check finds nothing wrong with it.
bool readAlarms(LineReader &in, std::array<std::optional<QString>, 9> &into, const char *what,
                QString (*check)(const QString &), Imported &out)
{
    for (int i = 0; i < AlarmCount; ++i) {
        const std::optional<QString> line = in.next();
        if (!line)
            return false;
        const QString why = check(*line);
        if (why.isEmpty())
            into[i] = *line;
        else
            out.refused << QStringLiteral("Line %1: alarm %2 #%3 %4")
                               .arg(in.lineNumber())
                               .arg(QLatin1String(what))
                               .arg(i + 1)
                               .arg(why);
    }
    return true;
}
} // namespace

QString ProposedFile(const QString &siteKey)
{
    return MakeSafeFileName(ProgramFolder() + QLatin1Char('/') + siteKey +
                            QStringLiteral(" Exported Settings.txt"));
}

const QStringList &SettingKeys()
{
    static const QStringList keys = [] {
        QStringList k;
        for (ByteFamily f : ByteFamilies)
            for (int i = 0; i < Info(f).count; ++i)
                k << QStringLiteral("set%1%2").arg(QLatin1Char(Info(f).letter)).arg(i);
        for (int i = 0; i < ScalarCount; ++i)
            k << QStringLiteral("seti%1").arg(i);
        k << StaticKey;
        for (int i = 1; i <= 4; ++i)
            k << StaticKey + QString::number(i);
        return k;
    }();
    return keys;
}

const QStringList &LabelKeys()
{
    static const QStringList keys = [] {
        QStringList k;
        for (const char letter : {'l', 'r', 'm', 'n', 'o', 'p'})
            for (LabelFamily f : LabelFamilies)
                if (Info(f).letter == letter)
                    for (int i = 0; i < Info(f).count; ++i)
                        k << QStringLiteral("lbl%1%2").arg(QLatin1Char(letter)).arg(i);
        return k;
    }();
    return keys;
}

QString ControlName(const QString &key)
{
    if (key == StaticKey)
        return QStringLiteral("chkStatIP");
    if (key.size() < 5)
        return {};
    const QStringView head = QStringView(key).left(3);
    const char letter = key[3].toLatin1();
    bool ok = false;
    const int index = key.mid(4).toInt(&ok);
    if (!ok)
        return {};
    if (head == u"set") {
        if (letter == 'i')
            return arrayName("txtScalar", index);
        if (letter == 's')
            return arrayName("txtStatIP", index - 1);
        for (ByteFamily f : ByteFamilies)
            if (Info(f).letter == letter)
                return arrayName(Info(f).box, index);
    } else if (head == u"lbl") {
        for (LabelFamily f : LabelFamilies)
            if (Info(f).letter == letter)
                return arrayName(Info(f).box, index);
    }
    return {};
}

bool StaticOn(const QString &value)
{
    return value.compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
}

QByteArray Write(const Contents &contents)
{
    QByteArray out;
    const auto line = [&out](QString text) {
        text.remove(QLatin1Char('\r'));
        text.remove(QLatin1Char('\n'));
        out += Ansi::fromUnicode(text) + LineEnd;
    };
    const auto values = [&](const QStringList &keys) {
        for (const QString &key : keys)
            line(key + Separator + contents.values.value(key));
    };
    values(SettingKeys());
    line(LabelsSection);
    values(LabelKeys());
    line(AlarmsSection);
    for (const QString &s : contents.sequences)
        line(s);
    for (const QString &l : contents.labels)
        line(l);
    return out;
}

Imported Read(const QByteArray &bytes)
{
    Imported out;
    LineReader in(bytes);
    if (!readValues(in, SettingKeys(), out))
        return out;
    // Without the labels' section line, the line after it must open the alarm block.
    if (readSection(in, LabelsSection, "the labels", out) && !readValues(in, LabelKeys(), out))
        return out;
    if (!readSection(in, AlarmsSection, "the alarms", out))
        return out;
    if (readAlarms(in, out.sequences, "sequence", &AlarmSequence::SequenceRefusal, out))
        readAlarms(in, out.labels, "label", &AlarmSequence::LabelRefusal, out);
    return out;
}

bool Save(const QString &path, const Contents &contents, QString *error)
{
    // An earlier export of that name is replaced only once the new one is whole on the disk.
    const FileSave::Result saved = FileSave::write(path, Write(contents));
    if (!saved.ok() && error)
        *error = saved.error;
    return saved.ok();
}

QString LimitRefusal(const QByteArray &bytes)
{
    if (bytes.size() > MaxFileSize)
        return QStringLiteral("it is larger than %1 KB").arg(MaxFileSize / 1024);
    qsizetype start = 0;
    for (qsizetype line = 1; start < bytes.size(); ++line) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        if (end - start > MaxLineLength)
            return QStringLiteral("line %1 is longer than %2 characters").arg(line).arg(MaxLineLength);
        start = end + (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n' ? 2 : 1);
    }
    return {};
}

std::optional<Imported> Import(const QString &path, QString *error)
{
    QFile f(path);
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    // Never more than one byte beyond the limit is read.
    const QByteArray bytes = f.read(MaxFileSize + 1);
    if (f.error() != QFileDevice::NoError)
        return fail(f.errorString());
    const QString refused = LimitRefusal(bytes);
    if (!refused.isEmpty())
        return fail(path + QStringLiteral(" is no settings file: ") + refused);
    return Read(bytes);
}

} // namespace UnitSettingsFile
