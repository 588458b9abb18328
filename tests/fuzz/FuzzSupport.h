// Shared by the fuzz targets of tests/fuzz: the check that stops a run when a reader's property
// does not hold, and the set-up every target gets before its first input (a QCoreApplication, a
// private temporary home for the program's files and key, message boxes and the desktop opener
// answered without a desktop).
//
// A target defines only LLVMFuzzerTestOneInput. Built with clang and libFuzzer it is a fuzzer;
// built with any other compiler it is linked with FuzzReplay.cpp and replays the files it is given.
#pragma once
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Reports what does not hold and aborts, so that libFuzzer keeps the input and a replay fails.
[[noreturn]] void fuzzFailure(const char *file, int line, const char *what, const QString &detail);

#define FUZZ_CHECK(condition, detail)                                                                    \
    do {                                                                                                 \
        if (!(condition))                                                                                \
            fuzzFailure(__FILE__, __LINE__, #condition, (detail));                                      \
    } while (false)

// The input as bytes (copied: readers may keep what they are given).
inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The bytes shown for a report: printable ASCII as it is, everything else as \xNN, cut after max.
QString fuzzShown(const QByteArray &bytes, qsizetype max = 200);
