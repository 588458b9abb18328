// The main program of a fuzz target built without libFuzzer: runs every file it is given (or every
// file in the folders it is given) through the target once, as CTest does with the checked-in
// corpus, and names the slowest input. A property that does not hold aborts the run.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QFileInfo info(path);
        if (info.isDir()) {
            const QDir dir(path);
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
                files << dir.filePath(name);
        } else if (info.isFile()) {
            files << path;
        } else {
            std::fprintf(stderr, "no such file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: %s FILE-OR-FOLDER...\n", argv[0]);
        return 2;
    }

    QString slowest;
    qint64 slowestNs = -1;
    QElapsedTimer clock;
    for (const QString &path : std::as_const(files)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qUtf8Printable(path));
            return 2;
        }
        const QByteArray bytes = f.readAll();
        std::fprintf(stderr, "replaying %s (%lld bytes)\n", qUtf8Printable(path), static_cast<long long>(bytes.size()));
        clock.start();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        const qint64 ns = clock.nsecsElapsed();
        if (ns > slowestNs) {
            slowestNs = ns;
            slowest = path;
        }
    }
    std::printf("%lld inputs replayed, every property held; slowest: %s (%.3f ms)\n",
                static_cast<long long>(files.size()), qUtf8Printable(QFileInfo(slowest).fileName()),
                double(slowestNs) / 1e6);
    return 0;
}
