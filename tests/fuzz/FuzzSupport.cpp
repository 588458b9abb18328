/*
 * Implements the failure report, the byte display and the one-time set-up declared in the header.
 * LLVMFuzzerInitialize runs before the first input: it points the program's data, config and
 * runtime folders at a temporary home, creates the application object, and makes message boxes
 * answer Ok and desktop opens report success.
 */
#include "FuzzSupport.h"

#include "SystemServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

void fuzzFailure(const char *file, int line, const char *what, const QString &detail)
{
    std::fprintf(stderr, "\n%s:%d: property does not hold: %s\n  %s\n", file, line, what,
                 qUtf8Printable(detail));
    // Flushed so the report is written out before abort ends the process.
    std::fflush(stderr);
    std::abort();
}

QString fuzzShown(const QByteArray &bytes, qsizetype max)
{
    QString out;
    for (qsizetype i = 0; i < bytes.size() && i < max; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The backslash is escaped too, so input bytes "\x41" show as \x5cx41 and cannot be
        // mistaken for one escaped byte.
        if (c >= 0x20 && c < 0x7F && c != '\\')
            out += QLatin1Char(char(c));
        else
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    if (bytes.size() > max)
        out += QStringLiteral("... (%1 bytes)").arg(bytes.size());
    return out;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The program's files (error log, key of the protected values) go to a home of this run only.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qarn-fuzz-XXXXXX"));
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    // Static, like the home folder, so both last for every input of the run rather than ending
    // with this call.
    static QCoreApplication app(*argc, *argv);
    MsgBox::setHandler([](MsgBox::Icon, const QString &, const QString &, MsgBox::StandardButtons) {
        return MsgBox::Ok;
    });
    SystemServices::setShellOpenHandler([](const QString &) { return true; });
    return 0;
}
