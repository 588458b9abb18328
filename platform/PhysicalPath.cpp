#include "PhysicalPath.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <climits>

#include <sys/stat.h>
#include <unistd.h>

namespace PhysicalPath {

namespace {
// The most links followed for one path, as the system follows them: a loop of links ends here.
constexpr int MaxLinks = 40;

// The target of the link, or a null string when it cannot be read.
QString linkTarget(const QByteArray &name)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(name.constData(), buffer, sizeof buffer);
    if (length <= 0 || size_t(length) >= sizeof buffer)
        return QString();
    return QFile::decodeName(QByteArray(buffer, length));
}

// Puts the parts of path in front of those still to walk (which are kept last first).
void pushParts(const QString &path, QStringList *toWalk)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (auto it = parts.crbegin(); it != parts.crend(); ++it)
        toWalk->append(*it);
}
} // namespace

QString of(const QString &path)
{
    QStringList toWalk; // last first
    pushParts(QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path, &toWalk);
    QString walked;       // the physical folder so far ("" is the root)
    bool lookedAt = true; // every part so far exists and could be looked at
    int links = 0;
    while (!toWalk.isEmpty()) {
        const QString part = toWalk.takeLast();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            walked.truncate(qMax<qsizetype>(0, walked.lastIndexOf(QLatin1Char('/'))));
            continue;
        }
        const QString next = walked + QLatin1Char('/') + part;
        if (lookedAt) {
            const QByteArray name = QFile::encodeName(next);
            struct stat st;
            if (::lstat(name.constData(), &st) != 0) {
                lookedAt = false;
            } else if (S_ISLNK(st.st_mode) && links < MaxLinks) {
                const QString target = linkTarget(name);
                if (!target.isEmpty()) {
                    ++links;
                    if (QDir::isAbsolutePath(target))
                        walked.clear();
                    pushParts(target, &toWalk);
                    continue;
                }
            }
        }
        walked = next;
    }
    return walked.isEmpty() ? QStringLiteral("/") : walked;
}

} // namespace PhysicalPath
