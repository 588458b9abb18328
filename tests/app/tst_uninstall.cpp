// The uninstall window: its boxes, and that "Proceed" deletes exactly the ticked files directly
// in a temporary program folder and its data folder, never hidden files, subfolders or anything a
// link points to, and removes the data folder only when it holds nothing any more.
#include "AppTestSupport.h"
#include "frmUninstall.h"
#include "modMain.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {
// The program folder with every kind of file the boxes care about, a file outside it that a link
// in the data folder points to, and a folder outside that a link points to.
const QStringList FullLayout = {
    "program/Settings.ini",
    "program/a.qvw",
    "program/B.QVW",
    "program/keep.txt",
    "program/ErrorLog.txt",
    "program/data/site.html",
    "program/data/site.htm",
    "program/data/LOG.TXT",
    "program/data/x.rtf",
    "program/data/w.qvw",
    "program/data/other.csv",
    "program/data/.hidden.txt",
    "program/data/sub/inner.txt",
    "outside/target.txt",
    "outside/dir/kept.txt",
    "program/data/link.txt -> outside/target.txt",
    "program/data/dirlink -> outside/dir",
};
// Unlike FullLayout, the data folder holds no hidden file, subfolder or link, so ticking every box
// empties it and the folder itself goes. The two program-folder files stay, because with box 0
// ticked only the data folder is touched.
const QStringList PlainLayout = {"program/Settings.ini", "program/a.qvw", "program/data/site.html",
                                 "program/data/w.qvw", "program/data/other.csv"};
} // namespace

// Stands in for the desktop's file opener: QDesktopServices::setUrlHandler hands it each file URL,
// which it records instead of opening.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // A slot, because setUrlHandler calls it by the name "open".
    void open(const QUrl &url) { opened.append(url); }
};

// Each test builds its folders under a QTemporaryDir. All of them except opening also drive the
// window's Proceed or View.
class tst_Uninstall : public QObject
{
    Q_OBJECT

    static bool build(const QString &root, const QStringList &layout)
    {
        // There are three kinds of entry. "x/" makes a folder only. "a -> b" makes a symbolic link
        // at a that points to root/b. Anything else makes a one-byte file. The function returns
        // false at the first step that fails.
        for (const QString &entry : layout) {
            if (entry.endsWith("/")) {
                if (!QDir().mkpath(root + "/" + entry))
                    return false;
                continue;
            }
            const QStringList link = entry.split(" -> ");
            const QString path = root + "/" + link.first();
            // The parent folder is made for links as well as files, so a link's entry alone is
            // enough to create its folder.
            if (!QDir().mkpath(QFileInfo(path).path()))
                return false;
            if (link.size() == 2) {
                if (!QFile::link(root + "/" + link.last(), path))
                    return false;
                continue;
            }
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return false;
            f.write("x");
        }
        return true;
    }
    // Every file, link and folder under root, folders with a trailing "/".
    static QStringList listing(const QString &root)
    {
        // Hidden entries are listed so that tests can check ".hidden.txt" survives. Links are not
        // followed, so a linked folder's contents appear only under their real path.
        QStringList out;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            QString rel = QDir(root).relativeFilePath(info.filePath());
            // A link to a folder reports isDir(). It is kept without "/" so that it stays a
            // separate entry from real folders such as "program/data/".
            if (info.isDir() && !info.isSymLink())
                rel += "/";
            out.append(rel);
        }
        // Sorted, so two listings compare equal whatever order the iterator used.
        out.sort();
        return out;
    }
    // The window opens with all four boxes ticked. boxes[0] true keeps that. Otherwise box 0 is
    // clicked as the operator would, which unticks and unlocks the others, and then boxes 1 to 3
    // are set. For example, {false, true, false, false} leaves only box 1 ticked.
    static void tick(frmUninstallOpt &w, const QList<bool> &boxes)
    {
        if (!boxes[0]) {
            w.chkDel[0]->click();
            for (int i = 1; i < 4; ++i)
                w.chkDel[i]->setChecked(boxes[i]);
        }
    }

private slots:
    // The desktop opener, so that opening a folder reaches QDesktopServices as in the program.
    void initTestCase() { InstallGuiServices(); }

    // Opened on folders that do not exist, as the temporary folder is still empty.
    void opening()
    {
        QTemporaryDir dir;
        frmUninstallOpt w(dir.filePath("program"), dir.filePath("program/data"));
        QCOMPARE(w.windowTitle(), "Uninstall " + ProgramTitle() + " v" + VersionText());
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!w.windowIcon().isNull());
        for (int i = 0; i < 4; ++i) {
            QVERIFY(w.chkDel[i]->isChecked());
            QCOMPARE(w.chkDel[i]->isEnabled(), i == 0);
        }
        QCOMPARE(w.chkDel[0]->text(), QString("Delete ALL user files in the \\Data\\ folder"));
        QCOMPARE(w.chkDel[2]->text(), QString("Delete all workspace files (*.qvw)"));
        QCOMPARE(w.chkDel[2]->toolTip(), QString("Delete ONLY workspace files (*.qvw files)"));
        QCOMPARE(w.chkDel[3]->toolTip(),
                 QString("Delete ONLY log files in data folder (*.rtf, *.txt, *.htm, *.html)"));
        QCOMPARE(w.cmdOK->text(), QString("Proceed"));
        QCOMPARE(w.cmdOK->toolTip(), QString("Finish uninstall"));
        QCOMPARE(w.cmdView->text(), QString("View contents of root \\Data\\ folder"));

        // Box 0 unticked: the others follow it and can be changed; ticked again: they are locked.
        w.chkDel[0]->click();
        for (int i = 1; i < 4; ++i) {
            QVERIFY(!w.chkDel[i]->isChecked());
            QVERIFY(w.chkDel[i]->isEnabled());
        }
        // Once unlocked, the boxes are independent: ticking box 2 leaves box 1 unticked.
        w.chkDel[2]->click();
        QVERIFY(w.chkDel[2]->isChecked());
        QVERIFY(!w.chkDel[1]->isChecked());
        w.chkDel[0]->click();
        for (int i = 1; i < 4; ++i) {
            QVERIFY(w.chkDel[i]->isChecked());
            QVERIFY(!w.chkDel[i]->isEnabled());
        }
    }

    void proceed_data()
    {
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<QList<bool>>("boxes");
        // Each entry must appear in the listing taken before Proceed, written the way listing
        // writes it.
        QTest::addColumn<QStringList>("gone"); // what Proceed removes; all else stays

        // The hidden file, the subfolder, dirlink and both link targets outside stay. The data
        // folder therefore stays too, and so do the program-folder files.
        QTest::newRow("all data files")
            << FullLayout << QList<bool>{true, true, true, true}
            << QStringList{"program/data/site.html", "program/data/site.htm", "program/data/LOG.TXT",
                           "program/data/x.rtf",     "program/data/w.qvw",    "program/data/other.csv",
                           "program/data/link.txt"};
        QTest::newRow("all data files, folder emptied")
            << PlainLayout << QList<bool>{true, true, true, true}
            << QStringList{"program/data/site.html", "program/data/w.qvw", "program/data/other.csv",
                           "program/data/"};
        QTest::newRow("settings only")
            << FullLayout << QList<bool>{false, true, false, false} << QStringList{"program/Settings.ini"};
        // Matched without regard to case (B.QVW), in both the program folder and the data folder.
        QTest::newRow("workspaces only")
            << FullLayout << QList<bool>{false, false, true, false}
            << QStringList{"program/a.qvw", "program/B.QVW", "program/data/w.qvw"};
        // Log files are .html, .htm, .txt and .rtf, matched in any case and only directly in the
        // data folder. program/keep.txt and ErrorLog.txt stay, and link.txt goes while its target
        // stays.
        QTest::newRow("logs only") << FullLayout << QList<bool>{false, false, false, true}
                                   << QStringList{"program/data/site.html", "program/data/site.htm",
                                                  "program/data/LOG.TXT", "program/data/x.rtf",
                                                  "program/data/link.txt"};
        QTest::newRow("settings and workspaces, folder emptied")
            << QStringList{"program/Settings.ini", "program/a.qvw", "program/data/w.qvw"}
            << QList<bool>{false, true, true, false}
            << QStringList{"program/Settings.ini", "program/a.qvw", "program/data/w.qvw", "program/data/"};
        QTest::newRow("nothing ticked")
            << FullLayout << QList<bool>{false, false, false, false} << QStringList{};
        QTest::newRow("nothing ticked, data folder with a subfolder stays")
            << QStringList{"program/Settings.ini", "program/data/sub/x.txt"}
            << QList<bool>{false, false, false, false} << QStringList{};
        // An empty data folder is removed even with no box ticked.
        QTest::newRow("nothing ticked, empty data folder goes")
            << QStringList{"program/Settings.ini", "program/data/"} << QList<bool>{false, false, false, false}
            << QStringList{"program/data/"};
        // Without a data folder, the log box removes nothing, so program/x.txt stays.
        QTest::newRow("no data folder")
            << QStringList{"program/Settings.ini", "program/a.qvw", "program/x.txt"}
            << QList<bool>{false, true, true, true} << QStringList{"program/Settings.ini", "program/a.qvw"};
    }
    void proceed()
    {
        QFETCH(QStringList, layout);
        QFETCH(QList<bool>, boxes);
        QFETCH(QStringList, gone);
        QTemporaryDir dir;
        QVERIFY(build(dir.path(), layout));
        const QStringList before = listing(dir.path());

        frmUninstallOpt w(dir.filePath("program"), dir.filePath("program/data"));
        w.setSettleDelay(0);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        tick(w, boxes);
        // After Proceed, the window must be hidden and Proceed disabled, so it cannot run twice.
        w.cmdOK->click();
        QVERIFY(!w.isVisible());
        QVERIFY(!w.cmdOK->isEnabled());

        QStringList expected = before;
        // removeOne fails on a path that was never there, and the message names that path.
        for (const QString &g : gone)
            QVERIFY2(expected.removeOne(g), qPrintable(g));
        QCOMPARE(listing(dir.path()), expected);
    }

    // The data folder is a link to another folder. Nothing is removed either with every box ticked
    // or with workspaces and logs only. Settings stays unticked, so Settings.ini must stay as
    // well.
    void dataFolderLinkedElsewhereIsLeftAlone()
    {
        QTemporaryDir dir;
        QVERIFY(build(dir.path(), {"program/Settings.ini", "elsewhere/precious.txt", "elsewhere/b.qvw",
                                   "program/data -> elsewhere"}));
        const QStringList before = listing(dir.path());
        for (bool all : {true, false}) {
            frmUninstallOpt w(dir.filePath("program"), dir.filePath("program/data"));
            w.setSettleDelay(0);
            tick(w, {all, false, true, true});
            // Called directly, without showing the window.
            w.cmdOK_Click();
        }
        QCOMPARE(listing(dir.path()), before);
    }

    // A data folder path that leads out of the program folder through ".." is not touched, even
    // with the default of all boxes ticked.
    void dataFolderOutsideTheProgramFolderIsLeftAlone()
    {
        QTemporaryDir dir;
        QVERIFY(build(dir.path(), {"program/Settings.ini", "other/log.txt"}));
        frmUninstallOpt w(dir.filePath("program"), dir.filePath("program/../other"));
        w.setSettleDelay(0);
        w.cmdOK_Click();
        QVERIFY(QFile::exists(dir.filePath("other/log.txt")));
    }

    void viewOpensTheDataFolder()
    {
        QTemporaryDir dir;
        UrlCatcher catcher;
        // The handler is removed before the comparison, because a failing QCOMPARE returns at once
        // and would otherwise leave the catcher installed for later tests.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        frmUninstallOpt w(dir.filePath("program"), dir.filePath("program/data"));
        w.cmdView->click();
        QDesktopServices::unsetUrlHandler("file");
        // The data folder is opened by its path even though it does not exist.
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(dir.filePath("program/data"))});
    }
};

QARN_TEST_MAIN(tst_Uninstall)
#include "tst_uninstall.moc"
