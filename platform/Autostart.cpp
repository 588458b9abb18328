/*
 * Manages a login autostart entry: a desktop-entry file named after `name` in the user's autostart
 * folder, whose Exec line starts the program. setValue writes the file, queryValue reads the
 * program path back from the Exec key of its [Desktop Entry] group, and deleteValue removes it.
 * Paths are encoded in two layers, Exec quoting inside desktop-entry string escaping. execLine
 * builds both layers and execProgram undoes them in reverse order.
 */
#include "Autostart.h"

#include "FileSave.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

QString autostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

// Escapes of a desktop-entry string value: \s, \n, \t, \r and \\.
QString escapeString(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescapeString(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash as the last character is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar n = value.at(++i);
        switch (n.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default: // unknown escape: keep it for the Exec level, which knows \" \` \$
            out += c;
            out += n;
        }
    }
    return out;
}

// The Exec value of an entry file, or empty.
QString readExec(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Only keys inside the [Desktop Entry] group count. Other groups and comment lines are
    // skipped, and the first Exec key found is returned.
    bool inEntry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inEntry || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed() == QStringLiteral("Exec"))
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

} // namespace

namespace Autostart {

QString entryPath(const QString &name)
{
    return autostartFolder() + QLatin1Char('/') + name + QStringLiteral(".desktop");
}

QString execLine(const QString &programPath)
{
    // Example: /p/a$b becomes "/p/a\$b" at the Exec level, and string escaping doubles the
    // backslash to "/p/a\\$b". execProgram reverses both steps to get /p/a$b back.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%'); // a lone % would start a field code
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return escapeString(quoted);
}

QString execProgram(const QString &execValue)
{
    const QString exec = unescapeString(execValue);
    QString arg;
    qsizetype i = 0;
    // Only the first argument is returned: leading spaces are skipped, and an unquoted space ends
    // it, so anything after the program is dropped.
    while (i < exec.size() && exec.at(i).isSpace())
        ++i;
    bool quoted = false;
    for (; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                arg += exec.at(++i);
                continue;
            }
            if (c == QLatin1Char('"')) {
                quoted = false;
                continue;
            }
        } else {
            if (c.isSpace())
                break;
            if (c == QLatin1Char('"')) {
                quoted = true;
                continue;
            }
        }
        // A doubled %, as execLine writes it, yields a single %.
        if (c == QLatin1Char('%') && i + 1 < exec.size() && exec.at(i + 1) == QLatin1Char('%'))
            ++i;
        arg += c;
    }
    return arg;
}

QString queryValue(const QString &name)
{
    const QString exec = readExec(entryPath(name));
    return exec.isEmpty() ? QString() : execProgram(exec);
}

bool setValue(const QString &name, const QString &programPath, const QString &displayName)
{
    if (!QDir().mkpath(autostartFolder()))
        return false;
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Version=1.0\n");
    text += QStringLiteral("Name=") + escapeString(displayName) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + execLine(programPath) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    // The result is the write's success. If the autostart folder cannot be created, the function
    // fails earlier.
    return FileSave::write(entryPath(name), text.toUtf8()).ok();
}

bool deleteValue(const QString &name)
{
    const QString path = entryPath(name);
    // A missing entry counts as deleted, so deleting twice still succeeds.
    return !QFile::exists(path) || QFile::remove(path);
}

} // namespace Autostart
