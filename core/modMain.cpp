#include "modMain.h"

#include "Ansi.h"
#include "AppFolder.h"
#include "PeerText.h"
#include "ProgramInfo.h"
#include "SystemServices.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

QString ProgramFolder()
{
    return AppFolder::programFolder();
}
QString ProgramTitle()
{
    return QString::fromUtf8(ProgramInfo::Title);
}
QString VersionText()
{
    return QStringLiteral("%1.%2.%3")
        .arg(ProgramInfo::VersionMajor)
        .arg(ProgramInfo::VersionMinor)
        .arg(ProgramInfo::VersionRevision);
}
QString MakeAppTitle()
{
    return ProgramTitle() + QStringLiteral(" v") + VersionText();
}

namespace {
constexpr qint64 ErrorLogLimit = 131072;
bool g_errorLogBoxOpen = false;

// The last line of the log in the sense of the duplicate test: the text between the previous
// line break and the file's final line break; a one-line file has none.
QString lastLogLine(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = f.readAll();
    while (data.endsWith('\n') || data.endsWith('\r'))
        data.chop(1);
    const qsizetype cr = data.lastIndexOf('\r');
    const qsizetype lf = data.lastIndexOf('\n');
    const qsizetype brk = qMax(cr, lf);
    if (brk < 0)
        return {};
    return Ansi::toUnicode(data.mid(brk + 1));
}
} // namespace

QString ErrorLogFile()
{
    return ProgramFolder() + QStringLiteral("/ErrorLog.txt");
}

QString ErrorMessage(int number, const QString &description, const QString &procedure, const QString &kind,
                     const QString &object, int line)
{
    return QStringLiteral("Error %1 (%2) in procedure %3 of %4 %5 on line %6")
        .arg(number)
        .arg(description, procedure, kind, object)
        .arg(line);
}

void TrapError(int number, const QString &description, const QString &procedure, const QString &kind,
               const QString &object, int line)
{
    WriteErrorLog(ErrorMessage(number, description, procedure, kind, object, line));
}

void WriteErrorLog(const QString &text, ErrorLogRepeats repeats)
{
    // One message is one line of the log, whatever a unit, a server or a file put into it.
    const QString msg = PeerText::printable(text);
    const QStringList words = msg.split(QLatin1Char(' '));
    if (words.size() >= 3) {
        const double code = ReadNumber(words[1]);
        if (code == 400 || code == 401)
            return;
    }
    const QString path = ErrorLogFile();
    if (repeats == ErrorLogRepeats::Dropped) {
        const QString last = lastLogLine(path);
        if (last.size() > 2 && last.contains(msg))
            return;
    }

    QFile f(path);
    if (!f.open(QIODevice::Append))
        return; // a log that cannot be written must never stop the program
    if (f.size() >= ErrorLogLimit) {
        // The full log is kept as ErrorLog.old.txt, so what the user is asked to send still
        // exists; this and later messages start a new file.
        f.close();
        const QString old = ProgramFolder() + QStringLiteral("/ErrorLog.old.txt");
        QFile::remove(old);
        QFile::rename(path, old);
        if (!g_errorLogBoxOpen) {
            g_errorLogBoxOpen = true;
            SystemServices::shellOpen(old);
            MsgBox::show(
                MsgBox::Information, ProgramTitle(),
                QStringLiteral("'ErrorLog.txt' is too large, indicating there's something wrong with the "
                               "software and/or its components.\r\n\r\nPlease email the contents of "
                               "'ErrorLog.txt' shown in the Notepad window to ") +
                    QString::fromUtf8(ProgramInfo::CompanyName) + QStringLiteral("'s support team."));
            g_errorLogBoxOpen = false;
        }
        if (!f.open(QIODevice::Append))
            return;
    }
    QByteArray out;
    if (f.size() == 0)
        out += Ansi::fromUnicode(ProgramTitle() + QStringLiteral(" Error Log\r\n") +
                                 QString(20, QLatin1Char('=')) + QStringLiteral("\r\n"));
    out += Ansi::fromUnicode(VersionText() + QLatin1Char(' ') +
                             FormatTime(QDateTime::currentDateTime(), QStringLiteral("MMDDYY HHNN")) +
                             QLatin1Char(' ') + msg + QStringLiteral("\r\n"));
    f.write(out);
}
