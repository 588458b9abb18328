// The program's windows on a desktop of two screens side by side, a 1280 x 1024 one and a 1024 x
// 768 one right of it (the offscreen platform given both): windows the workspace left across the
// two, partly below the smaller screen's bottom, stand there to the pixel once the file is loaded;
// a window left with most of it below the smaller screen comes back whole on it.
#include "../core/WorkspaceTestFiles.h"
#include "AppTestSupport.h"
#include "MeterWindowState.h"
#include "Twips.h"
#include "modLifecycle.h"
#include "modWorkspace.h"

#include <QScreen>

#include <vector>

using namespace WorkspaceFiles;

namespace {

const QChar S(3);

// A window's rectangle as the file keeps it: left, top, width and height in twips.
QString twipsRecord(const QRect &pixels)
{
    return QStringList{QString::number(Twips::fromPixels(pixels.x())),
                       QString::number(Twips::fromPixels(pixels.y())),
                       QString::number(Twips::fromPixels(pixels.width())),
                       QString::number(Twips::fromPixels(pixels.height()))}
        .join(S);
}

} // namespace

class tst_TwoScreens : public QObject
{
    Q_OBJECT
    MainFixture fx;
    MessageBoxRecorder boxes;

private slots:
    void initTestCase()
    {
        boxes.install();
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::screens().at(1)->geometry(), QRect(1280, 0, 1024, 768));
    }
    void cleanupTestCase() { MessageBoxRecorder::uninstall(); }
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    void placesAcrossTheScreens_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QRect>("meter");
        QTest::addColumn<QRect>("expectedMain");
        QTest::addColumn<QRect>("expectedMeter");
        QTest::newRow("both across the two, partly below the smaller")
            << QRect(900, 500, 800, 400) << QRect(1000, 600, 600, 300) << QRect(900, 500, 800, 400)
            << QRect(1000, 600, 600, 300);
        QTest::newRow("monitor window mostly below the smaller: up onto it")
            << QRect(100, 100, 800, 400) << QRect(1400, 700, 500, 200) << QRect(100, 100, 800, 400)
            << QRect(1400, 568, 500, 200);
    }
    void placesAcrossTheScreens()
    {
        QFETCH(QRect, main);
        QFETCH(QRect, meter);
        QFETCH(QRect, expectedMain);
        QFETCH(QRect, expectedMeter);
        const QString path = folder() + QStringLiteral("/screens.qvw");
        QVERIFY(writeRecords(path, {QStringLiteral("[MainRect]") + twipsRecord(main), "[NEWHOST]a:1",
                                    "[HOST.DETAILEDON]1",
                                    QStringLiteral("[HOST.DETAILEDRECT]") + twipsRecord(meter)}));
        SetWorkspaceFile(path);
        QVERIFY(ProcessWorkSpaceLoad());
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(pixels(fx.main->frameGeometry()), pixels(expectedMain));
        const frmMeter *w = MeterWindow(MeterAt(0));
        QVERIFY(w && w->isVisible());
        QCOMPARE(pixels(w->frameGeometry()), pixels(expectedMeter));
    }
};

// The offscreen platform with the two screens, given on the command line as the operator's
// platform options are.
int main(int argc, char *argv[])
{
    setUpTestHome();
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screens.json")));
    if (!config.open(QIODevice::WriteOnly) || config.write(R"({"screens": [
            {"name": "left", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
            {"name": "right", "x": 1280, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
        ]})") <= 0)
        return 1;
    config.close();
    QByteArray platform = "offscreen:configfile=" + config.fileName().toLocal8Bit();
    QByteArray platformOption = "-platform";
    std::vector<char *> args(argv, argv + argc);
    args.push_back(platformOption.data());
    args.push_back(platform.data());
    int count = int(args.size());
    QApplication app(count, args.data());
    InstallSiteLifecycle();
    InstallSiteMonitor();
    InstallMeterWindows();
    tst_TwoScreens tc;
    return QTest::qExec(&tc, count, args.data());
}

#include "tst_twoscreens.moc"
