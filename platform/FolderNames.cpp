/*
 * Lists the plain files in a folder (the current one when empty) whose names hold a byte string in
 * any ASCII letter case, skipping dot names and following links.
 */
#include "FolderNames.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>

namespace FolderNames {

namespace {
// Whether the name holds the part in any letter case (ASCII).
bool holds(const char *name, const QByteArray &part)
{
    // An empty part is held by every name.
    if (part.isEmpty())
        return true;
    const size_t n = std::strlen(name);
    const size_t m = size_t(part.size());
    const int first = std::tolower(static_cast<unsigned char>(part[0]));
    // Each start that leaves room for the part is tried, the first letter checked before the full
    // compare; "Site.LOG" with "log" tries starts 0 to 5 and matches at 5.
    for (size_t i = 0; i + m <= n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) == first &&
            ::strncasecmp(name + i, part.constData(), m) == 0)
            return true;
    return false;
}
} // namespace

QStringList containing(const QString &folder, const QByteArray &part, bool *ok)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (ok)
        *ok = dir != nullptr;
    if (!dir)
        return names;
    const int fd = ::dirfd(dir);
    while (const dirent *e = ::readdir(dir)) {
        if (e->d_name[0] == '.' || !holds(e->d_name, part))
            continue;
        bool file = e->d_type == DT_REG;
        // Stat relative to the open folder, following links, so a broken link is left out.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            file = ::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (file)
            names << QFile::decodeName(e->d_name);
    }
    ::closedir(dir);
    return names;
}

} // namespace FolderNames
