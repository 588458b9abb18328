#include "DesktopFile.h"

#include "SystemServices.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DesktopFile {

namespace {
// How much of a file its kind is told from: what the MIME database reads of a file itself.
constexpr qsizetype HeadSize = 16384;

const QString AFolder = QStringLiteral("a folder");
const QString NotAPlainFile = QStringLiteral("not a plain file");
const QString NotALogKind = QStringLiteral("not a text, CSV, HTML or RTF file");

// The kinds the desktop starts rather than shows, with the word that says what they are. A kind
// counts when it is one of these or inherits one, whatever else it inherits: launchers, scripts
// and software installation files are text (a shell script and a ".flatpakref" inherit text/plain),
// and a script also inherits application/x-executable.
struct Runnable
{
    QString what;
    QStringList kinds;
};
const QString AScript = QStringLiteral("a script");
const QString AProgram = QStringLiteral("a program");
const QList<Runnable> &runnables()
{
    static const QList<Runnable> list{
        {QStringLiteral("a launcher"),
         {QStringLiteral("application/x-desktop"), QStringLiteral("application/x-java-jnlp-file"),
          QStringLiteral("application/x-ms-shortcut")}},
        // The desktop hands these to its software installer, which installs the application or
        // adds the source of applications that they name.
        {QStringLiteral("a software installation file"),
         {QStringLiteral("application/vnd.flatpak"), QStringLiteral("application/vnd.flatpak.ref"),
          QStringLiteral("application/vnd.flatpak.repo")}},
        {AScript,
         {QStringLiteral("application/x-shellscript"), QStringLiteral("text/x-shellscript"),
          QStringLiteral("application/x-perl"), QStringLiteral("text/x-python"),
          QStringLiteral("application/x-ruby"), QStringLiteral("application/x-php"),
          QStringLiteral("application/javascript"), QStringLiteral("text/vbscript"),
          QStringLiteral("application/x-msdos-batch"), QStringLiteral("application/x-bat")}},
        {AProgram,
         {QStringLiteral("application/x-executable"), QStringLiteral("application/x-sharedlib"),
          QStringLiteral("application/x-pie-executable"), QStringLiteral("application/x-ms-dos-executable"),
          QStringLiteral("application/vnd.microsoft.portable-executable"),
          QStringLiteral("application/x-msdownload"), QStringLiteral("application/x-ms-ne-executable"),
          QStringLiteral("application/x-msi"), QStringLiteral("application/x-java-archive"),
          QStringLiteral("application/x-java")}},
    };
    return list;
}

QString runnable(const QMimeType &kind)
{
    for (const Runnable &r : runnables())
        for (const QString &k : r.kinds)
            if (kind.inherits(k))
                // A kind that is both text and a program is a script of some language (Lua, awk).
                return r.what == AProgram && kind.inherits(QStringLiteral("text/plain")) ? AScript : r.what;
    return {};
}

// Text (CSV, HTML and RTF are text/plain to the database) or an empty file, which a new or cleared
// log is.
bool textual(const QMimeType &kind)
{
    return kind.inherits(QStringLiteral("text/plain")) || kind.name() == QStringLiteral("application/x-zerosize");
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Look judged(Look l, Look::Verdict verdict, const QString &reason = QString())
{
    l.verdict = verdict;
    l.reason = reason;
    return l;
}

// The first bytes of the plain file at the path, read from the descriptor whose kind was checked,
// so nothing can take the file's place between the check and the read. A FIFO or device in its
// place is not waited for.
Look readHead(Look l, const QByteArray &name, QByteArray *head)
{
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? judged(l, Look::Missing) : judged(l, Look::Failed, systemReason(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return judged(l, Look::Failed, systemReason(error));
    }
    if (!S_ISREG(st.st_mode)) { // something else took the file's place since it was looked at
        ::close(fd);
        return judged(l, Look::Unfit, S_ISDIR(st.st_mode) ? AFolder : NotAPlainFile);
    }
    head->resize(HeadSize);
    qsizetype got = 0;
    while (got < HeadSize) {
        const ssize_t n = ::read(fd, head->data() + got, size_t(HeadSize - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return judged(l, Look::Failed, systemReason(error));
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    head->resize(got);
    return judged(l, Look::Fit);
}
} // namespace

QString unfitKind(const QString &fileName, const QByteArray &head)
{
    // A first line that names its interpreter makes a script of the file, whatever its name says
    // and whatever kind the database makes of the rest (a Node or Tcl script counts as text).
    if (head.startsWith("#!"))
        return AScript;
    const QMimeDatabase db;
    // The name decides where it names one kind; the content where it does not. The content alone
    // is asked as well: a program named like a log ("site.html") is still a program, and the
    // desktop may look at the content too.
    const QMimeType byName = db.mimeTypeForFileNameAndData(fileName, head);
    const QMimeType byContent = db.mimeTypeForData(head);
    for (const QMimeType &kind : {byName, byContent})
        if (const QString what = runnable(kind); !what.isEmpty())
            return what;
    // A log's content shows as text, or as nothing in particular (a byte below 32 among the first
    // ones); content of a kind of its own (an archive, an image) is no log, whatever its name.
    const bool contentFits = textual(byContent) || byContent.name() == QStringLiteral("application/octet-stream");
    if (!textual(byName) || !contentFits)
        return NotALogKind;
    return {};
}

Look look(const QString &path)
{
    Look l;
    l.path = path;
    l.absolutePath = QFileInfo(path).absoluteFilePath();
    if (path.isEmpty())
        return l;
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT ? judged(l, Look::Missing) : judged(l, Look::Failed, systemReason(errno));
    if (S_ISDIR(st.st_mode))
        return judged(l, Look::Unfit, AFolder);
    if (!S_ISREG(st.st_mode))
        return judged(l, Look::Unfit, NotAPlainFile);
    QByteArray head;
    l = readHead(l, name, &head);
    if (l.verdict != Look::Fit)
        return l;
    const QString unfit = unfitKind(QFileInfo(path).fileName(), head);
    return unfit.isEmpty() ? l : judged(l, Look::Unfit, unfit);
}

Opening open(const Look &found)
{
    const QString refused = QStringLiteral("The file ") + found.path + QStringLiteral(" is not opened: ");
    switch (found.verdict) {
    case Look::Missing:
        return {Opening::Missing, {}};
    case Look::Unfit:
        return {Opening::Refused, refused + QStringLiteral("it is ") + found.reason + QLatin1Char('.')};
    case Look::Failed:
        return {Opening::Refused, refused + QStringLiteral("it cannot be read (") + found.reason + QStringLiteral(").")};
    case Look::Fit:
        break;
    }
    return {SystemServices::shellOpen(found.absolutePath) ? Opening::Opened : Opening::NotTaken, {}};
}

} // namespace DesktopFile
