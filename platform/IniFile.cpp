/*
 * Reads and writes one INI value on file contents in memory; readString and writeString wrap those
 * functions with reading and saving the file. The contents are decoded with Ansi::toUnicode and
 * split into lines. A read scans every section of the requested name for the key. A write replaces
 * the key's line or inserts a new one, then joins all lines with CR LF and encodes them with
 * Ansi::fromUnicode, and writeString saves the result through FileSave::write only when the old
 * contents could be read.
 */
#include "IniFile.h"

#include "Ansi.h"
#include "FileSave.h"

#include <QFile>
#include <QStringList>

namespace {

// CR LF, a lone CR and LF all end a line; the empty part after a final line end is dropped, so
// "a\r\nb\r\n" gives "a" and "b" and a rewrite adds no blank line.
QStringList linesOf(const QByteArray &contents)
{
    QString text = Ansi::toUnicode(contents);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The contents of a file; empty when it is missing or cannot be read.
QByteArray contentsOf(const QString &file)
{
    QFile f(file);
    // A missing file and an unreadable file both give empty contents, so a read falls back to the
    // default.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The contents of a file that is about to be rewritten: empty for a missing file, nothing for one
// that exists but cannot be read (writing it anew would drop every other key it holds).
std::optional<QByteArray> contentsToRewrite(const QString &file, QString *error)
{
    QFile f(file);
    // A missing file counts as empty contents, so the write creates it holding only the section
    // and the key.
    if (!f.exists())
        return QByteArray();
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return std::nullopt;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        *error = f.errorString();
        return std::nullopt;
    }
    return bytes;
}

// The section name of a "[name]" line, or a null string for any other line.
QString sectionOf(const QString &line)
{
    const QString t = line.trimmed();
    // Text after "]" is ignored ("[Main] x" is section "Main"); a line with "[" but no "]" is not
    // a section.
    if (!t.startsWith(QLatin1Char('[')))
        return {};
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return {};
    return t.mid(1, close - 1).trimmed();
}

bool keyOf(const QString &line, QString *key, QString *value)
{
    // The key ends at the first "=", so "a=b=c" is key "a" with value "b=c".
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

QString unquote(const QString &v)
{
    if (v.size() >= 2) {
        const QChar q = v.front();
        // Only the same quote at both ends is removed: "'a\"" stays as it is, and a single quote
        // character alone is left unchanged.
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && v.back() == q)
            return v.mid(1, v.size() - 2);
    }
    return v;
}

} // namespace

namespace IniFile {

QString readStringIn(const QByteArray &contents, const QString &section, const QString &key,
                     const QString &defaultValue)
{
    const QStringList lines = linesOf(contents);
    bool inSection = false;
    for (const QString &line : lines) {
        const QString sec = sectionOf(line);
        if (!sec.isNull()) {
            // Each header resets the flag, so a later section of the same name is searched too,
            // and the first matching key wins.
            inSection = sec.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString k, v;
        if (inSection && keyOf(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0)
            return unquote(v);
    }
    return defaultValue.trimmed();
}

std::optional<QByteArray> withString(const QByteArray &contents, const QString &section, const QString &key,
                                     const QString &value)
{
    // A line break would split the entry into two lines of the file.
    for (const QString *text : {&section, &key, &value})
        if (text->contains(QLatin1Char('\r')) || text->contains(QLatin1Char('\n')))
            return std::nullopt;
    QStringList lines = linesOf(contents);
    const QString entry = key + QLatin1Char('=') + value;
    int sectionLine = -1;
    int lastInSection = -1;
    bool inSection = false;
    bool done = false;
    for (int i = 0; i < lines.size() && !done; ++i) {
        const QString sec = sectionOf(lines[i]);
        if (!sec.isNull()) {
            // Unlike a read, a write stops at the first matching section, so a key there is the
            // one replaced.
            if (inSection)
                break;
            inSection = sec.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection)
                sectionLine = lastInSection = i;
            continue;
        }
        if (!inSection)
            continue;
        QString k;
        if (keyOf(lines[i], &k, nullptr)) {
            // lastInSection follows the last non-blank line, so a new key goes after the section's
            // last entry and before any blank lines: "[A]","x=1","","[B]" gets the entry as the
            // third line.
            lastInSection = i;
            if (k.compare(key, Qt::CaseInsensitive) == 0) {
                // The whole line is rewritten, so the old spacing and quotes give way to key=value
                // as passed.
                lines[i] = entry;
                done = true;
            }
        } else if (!lines[i].trimmed().isEmpty()) {
            lastInSection = i;
        }
    }
    if (!done) {
        if (sectionLine < 0) {
            // A section that is not found is added at the end of the file together with the entry.
            lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
        } else {
            lines.insert(lastInSection + 1, entry);
        }
    }
    return Ansi::fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QString readString(const QString &section, const QString &key, const QString &defaultValue,
                   const QString &file)
{
    return readStringIn(contentsOf(file), section, key, defaultValue);
}

bool writeString(const QString &section, const QString &key, const QString &value, const QString &file,
                 QString *error)
{
    QString reason;
    const auto old = contentsToRewrite(file, &reason);
    const auto contents = old ? withString(*old, section, key, value) : std::nullopt;
    // A refusal by withString after a successful read can only come from a line break.
    if (old && !contents)
        reason = QStringLiteral("a line break cannot be stored in it");
    if (contents) {
        const FileSave::Result saved = FileSave::write(file, *contents);
        if (saved.ok())
            return true;
        reason = saved.error;
    }
    if (error)
        *error = reason;
    return false;
}

} // namespace IniFile
