/*
 * Reads the carrier list into trimmed carrier lines, builds an SMS address from a chosen line and
 * a phone number, and reads a phone number back out of a saved address. Editing takes two calls in
 * order: PrepareForEditing creates an empty file only when its look reports Missing, and
 * OpenPrepared takes that result, passes an earlier error straight through and turns the desktop's
 * outcome into the operator's message.
 */
#include "CarrierList.h"

#include "Ansi.h"
#include "PlainFile.h"

#include <QFile>
#include <QStringDecoder>

namespace CarrierList {

namespace {
const QString Placeholder = QStringLiteral("phone#");

// The decoder's error flag covers the whole buffer, so a single invalid byte anywhere makes the
// whole file read in the code page.
QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // A file written by an older editor in the Windows code page is not valid UTF-8.
    return utf8.hasError() ? Ansi::toUnicode(bytes) : text;
}
} // namespace

bool IsCarrierLine(const QString &line)
{
    const QString t = line.trimmed();
    return !t.isEmpty() && t.contains(QStringLiteral("[phone#@"), Qt::CaseInsensitive) &&
           t.endsWith(QLatin1Char(']'));
}

QStringList ReadCarrierLines(const QString &path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    // Lines ending in CR LF keep their CR after this split; the trim removes it, so such a line
    // still ends with ']'.
    const QStringList all = decode(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : all)
        if (IsCarrierLine(line))
            lines << line.trimmed();
    return lines;
}

QStringList Choices(const QString &path)
{
    return ReadCarrierLines(path) << NotInTheList;
}

QString Gateway(const QString &carrierLine)
{
    // For "Example Mobile [phone#@sms.example.net]" (39 characters) the "[" is at 15, so mid(16,
    // 22) gives "phone#@sms.example.net". With no "[" at all, open is -1 and everything but the
    // last character is returned.
    const qsizetype open = carrierLine.lastIndexOf(QLatin1Char('['));
    return carrierLine.mid(open + 1, carrierLine.size() - open - 2);
}

QString PhoneDigits(const QString &phone)
{
    QString digits = phone;
    for (const QChar c : {QLatin1Char(' '), QLatin1Char('-'), QLatin1Char(')'), QLatin1Char('(')})
        digits.remove(c);
    return digits;
}

QString SmsAddress(const QString &choice, const QString &phone, const QString &customGateway)
{
    const QString digits = PhoneDigits(phone);
    if (choice.contains(NotInTheList))
        return digits + QLatin1Char('@') + customGateway;
    return Gateway(choice).replace(Placeholder, digits, Qt::CaseInsensitive);
}

QString PhoneOfAddress(const QString &address, const QString &phoneNow)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at < 0)
        return phoneNow;
    // A phone number is digits only: "1e5", "$12" or "1,000" before the "@" are no number.
    const QString before = address.left(at);
    for (const QChar c : before)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    return before;
}

Prepared PrepareForEditing(const QString &path)
{
    Prepared prepared{{}, DesktopFile::look(path)};
    if (prepared.found.verdict != DesktopFile::Look::Missing)
        return prepared;
    // Made only where nothing is: a link to nothing in the list's place makes no file where it leads.
    const PlainFile::AppendResult made = PlainFile::append(path, QByteArray(), true);
    if (!made.error.isEmpty()) {
        prepared.error = QStringLiteral("The carrier list could not be created: ") + path + QStringLiteral(" (") +
                         made.error + QStringLiteral(").");
        return prepared;
    }
    // Looked at again so that the result describes the file just made rather than the Missing
    // verdict.
    prepared.found = DesktopFile::look(path);
    return prepared;
}

QString OpenPrepared(const Prepared &prepared)
{
    if (!prepared.error.isEmpty())
        return prepared.error;
    const DesktopFile::Opening opening = DesktopFile::open(prepared.found);
    switch (opening.outcome) {
    case DesktopFile::Opening::Opened:
        return QString();
    case DesktopFile::Opening::Refused:
        return opening.refusal;
    // Both fall through to the general message, which names the path.
    case DesktopFile::Opening::Missing: // gone since it was made
    case DesktopFile::Opening::NotTaken:
        break;
    }
    return QStringLiteral("The carrier list could not be opened: ") + prepared.found.path;
}

} // namespace CarrierList
