// Shared by the widget tests: a main that keeps the tests away from the real home folders, and small
// helpers to look at pixels of a drawing.
#pragma once
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "WinColor.h"

#define QARN_WIDGET_TEST_MAIN(TestClass)                                                                     \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        QTemporaryDir home;                                                                                  \
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());                            \
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());                        \
        qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());                                                    \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                             \
        QApplication app(argc, argv);                                                                        \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }

// The colour of a pixel as a Windows colour value, so that tests compare with the drawing's colours.
inline quint32 winPixel(const QImage &img, int x, int y)
{
    return WinColor::fromQColor(img.pixelColor(x, y));
}

inline QString colorText(quint32 c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
}

// A grey of the gauge's needle: dark and nearly without colour (its edges are mixed with what lies
// under them).
inline bool isNeedleGrey(quint32 c)
{
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return qMax(r, qMax(g, b)) <= 110 && qMax(r, qMax(g, b)) - qMin(r, qMin(g, b)) <= 16;
}
