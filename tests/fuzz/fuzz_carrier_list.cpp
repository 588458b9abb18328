// The reader of CarrierList.txt, the file the operator edits by hand. Properties: every line it
// takes is a carrier line (trimmed, with "[phone#@" and a closing "]") and no other line is taken;
// the lines it took, written as a file again, read back as the same lines.
#include "CarrierList.h"
#include "FuzzSupport.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CarrierList.txt"));
    const QByteArray bytes = fuzzBytes(data, size);
    FUZZ_CHECK(writeFile(path, bytes), QStringLiteral("cannot write the input"));

    const QStringList lines = CarrierList::ReadCarrierLines(path);
    for (const QString &line : lines) {
        FUZZ_CHECK(CarrierList::IsCarrierLine(line) && line == line.trimmed() &&
                       !line.contains(QLatin1Char('\n')),
                   fuzzShown(line.toUtf8()));
        CarrierList::SmsAddress(line, QStringLiteral("(555) 010-0199"), QString());
    }
    const QStringList choices = CarrierList::Choices(path);
    FUZZ_CHECK(choices.size() == lines.size() + 1 && choices.last() == CarrierList::NotInTheList,
               QStringLiteral("%1 choices for %2 lines").arg(choices.size()).arg(lines.size()));

    // Written back as the editor would keep them (UTF-8, one a line), they read back the same.
    FUZZ_CHECK(writeFile(path, lines.join(QStringLiteral("\r\n")).toUtf8()),
               QStringLiteral("cannot write back"));
    const QStringList again = CarrierList::ReadCarrierLines(path);
    FUZZ_CHECK(
        again == lines,
        QStringLiteral("%1 lines read, %2 after writing them back").arg(lines.size()).arg(again.size()));
    return 0;
}
