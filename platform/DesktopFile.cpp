#include "DesktopFile.h"

#include "PlainFile.h"
#include "SystemServices.h"

#include <QFileInfo>

namespace DesktopFile {

Look look(const QString &path)
{
    const PlainFile::Status status = PlainFile::status(path);
    const QFileInfo info(path);
    return Look{path, status.exists, status.plain, status.exists && info.isExecutable(),
                info.absoluteFilePath()};
}

Opening open(const Look &found)
{
    if (!found.exists)
        return {Opening::Missing, {}};
    if (!found.plain || found.executable)
        return {Opening::Refused, QStringLiteral("The file ") + found.path +
                                      QStringLiteral(" is not opened: it is a program or not a plain file.")};
    return {SystemServices::shellOpen(found.absolutePath) ? Opening::Opened : Opening::NotTaken, {}};
}

} // namespace DesktopFile
