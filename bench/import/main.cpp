// Times the settings window's import reader on crafted files: 64 KB of lines of the longest length,
// each a nest of one key around its separators (every one must come out, and taking one out joins
// the text around it into the next), and a 300 KB file, which is refused before it is decoded.
// Prints the median and the longest of each over the rounds; the target is below 100 ms, so that an
// import never holds up the window.
//
// Usage: bench_import [rounds]   (20 by default)
#include "BenchHome.h"
#include "UnitSettingsFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray nestedFile(qsizetype size)
{
    const QByteArray key = UnitSettingsFile::SettingKeys().first().toLatin1();
    const qsizetype depth = UnitSettingsFile::MaxLineLength / (key.size() + 4);
    const QByteArray line = key.repeated(depth) + QByteArray("<%%>").repeated(depth) + "\r\n";
    QByteArray bytes;
    while (bytes.size() + line.size() <= size)
        bytes += line;
    return bytes;
}

struct Figures
{
    double median = 0;
    double longest = 0;
    bool read = false;
};

Figures timeLoad(const QString &path, int rounds)
{
    std::vector<double> ms;
    Figures f;
    for (int i = 0; i < rounds; ++i) {
        QString error;
        QElapsedTimer clock;
        clock.start();
        const auto in = UnitSettingsFile::Import(path, &error);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        f.read = in.has_value();
    }
    std::sort(ms.begin(), ms.end());
    f.median = ms[ms.size() / 2];
    f.longest = ms.back();
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    UseThrowawayHome(home);
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 20;

    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"64 KB of nested keys", nestedFile(UnitSettingsFile::MaxFileSize)},
        {"300 KB of nested keys", nestedFile(300 * 1024)},
    };
    bool met = true;
    for (const Case &c : cases) {
        const QString path = home.filePath(QStringLiteral("crafted.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(c.bytes) != c.bytes.size())
            return 1;
        file.close();
        const Figures f = timeLoad(path, rounds);
        const bool ok = f.longest < 100.0;
        met = met && ok;
        std::printf("%-24s %7lld bytes  %s  median %.3f ms  longest %.3f ms  %s\n", c.name,
                    static_cast<long long>(c.bytes.size()), f.read ? "read   " : "refused", f.median,
                    f.longest, ok ? "(target below 100 ms: met)" : "(target below 100 ms: NOT met)");
    }
    return met ? 0 : 2;
}
