// Which log a name means: every way of naming one file (relative, absolute, "./", "..", doubled
// slashes, a linked folder, a link to the file, a link to a link, a link whose file is gone, a file
// or folder not made yet) gives one log and so one queue; different files give different ones,
// also where the names look alike as written. A name is learned on its first work, which then runs
// on the queue of its file's folder, behind work held there under another name; a link that leads
// elsewhere later is learned again, and its work follows it in order.
#include "Background.h"
#include "LogIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>

class tst_LogIdentity : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString startFolder;

    QString path(const QString &name) const { return dir.filePath(name); }
    static void link(const QString &target, const QString &name)
    {
        QVERIFY2(QFile::link(target, name), qPrintable(name));
    }
    // Holds the queue of the folder of the file that the name (already used) means, until the
    // holder goes.
    struct Held
    {
        std::promise<void> open;
        ~Held() { open.set_value(); }
    };
    static std::unique_ptr<Held> holdQueue(const QString &name)
    {
        auto held = std::make_unique<Held>();
        const std::shared_future<void> gate = held->open.get_future().share();
        auto waiting = std::make_shared<std::atomic<bool>>(false);
        Background::start(LogIdentity::queueOf(LogIdentity::known(name)), [gate, waiting] {
            *waiting = true;
            gate.wait();
        });
        [waiting] { QTRY_VERIFY(*waiting); }();
        return held;
    }
    // Runs a piece under the name on its log's queue and waits until it has run: the file it was
    // given.
    static QString runUnder(const QString &name)
    {
        auto file = std::make_shared<QString>();
        auto ran = std::make_shared<std::atomic<bool>>(false);
        [&] {
            QVERIFY(LogIdentity::start(name, [file, ran](const QString &f) {
                *file = f;
                *ran = true;
            }));
        }();
        [ran] { QTRY_VERIFY(*ran); }();
        return *file;
    }

private slots:
    void initTestCase()
    {
        startFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path())); // relative names start here
        // logs/site.html and logs/x/; "linked" leads to logs, "jump" to logs/x, "link.html" to the
        // log (relative), "abs.html" to it (absolute), "link2.html" to link.html, "gone.html" to
        // logs/gone.html that does not exist.
        QVERIFY(QDir().mkpath(path(QStringLiteral("logs/x"))));
        QFile log(path(QStringLiteral("logs/site.html")));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.close();
        link(QStringLiteral("logs"), path(QStringLiteral("linked")));
        link(QStringLiteral("logs/x"), path(QStringLiteral("jump")));
        link(QStringLiteral("logs/site.html"), path(QStringLiteral("link.html")));
        link(path(QStringLiteral("logs/site.html")), path(QStringLiteral("abs.html")));
        link(QStringLiteral("link.html"), path(QStringLiteral("link2.html")));
        link(QStringLiteral("logs/gone.html"), path(QStringLiteral("gone.html")));
        link(QStringLiteral("loop2.html"), path(QStringLiteral("loop1.html")));
        link(QStringLiteral("loop1.html"), path(QStringLiteral("loop2.html")));
    }
    void cleanupTestCase() { QDir::setCurrent(startFolder); }

    void oneFileOneLog_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("same");
        const QString site = QStringLiteral("logs/site.html");
        QTest::newRow("relative and ./") << site << "./logs/site.html" << true;
        QTest::newRow("relative and absolute") << site << path(site) << true;
        QTest::newRow("..") << site << "logs/x/../site.html" << true;
        QTest::newRow("doubled slashes") << site << "logs//site.html" << true;
        QTest::newRow("linked folder") << site << "linked/site.html" << true;
        QTest::newRow("link to the file") << site << "link.html" << true;
        QTest::newRow("link with an absolute target") << site << "abs.html" << true;
        QTest::newRow("link to a link") << site << "link2.html" << true;
        QTest::newRow(".. after a linked folder") << site << "jump/../site.html" << true;
        QTest::newRow("link whose file is gone") << "logs/gone.html"
                                                 << "gone.html" << true;
        QTest::newRow("new log in a linked folder") << "logs/new.html"
                                                    << "linked/new.html" << true;
        QTest::newRow("new folder in a linked folder") << "logs/new/a.html"
                                                       << "linked/new/a.html" << true;
        QTest::newRow("new folder and ..") << "logs/new/a.html"
                                           << "logs/new/b/../a.html" << true;
        QTest::newRow("two files") << site << "logs/other.html" << false;
        QTest::newRow("letter case") << site << "logs/Site.html" << false;
        QTest::newRow("same name, other folder") << site << "logs/x/site.html" << false;
        // As written, "jump/../site.html" is "site.html"; jump leads to logs/x, so it is logs/site.html.
        QTest::newRow("alike as written, .. after a link") << "site.html"
                                                           << "jump/../site.html" << false;
        QTest::newRow("loop of links") << "loop1.html"
                                       << "loop2.html" << false;
    }
    void oneFileOneLog()
    {
        QFETCH(QString, name);
        QFETCH(QString, other);
        QFETCH(bool, same);
        const LogIdentity::Id a = LogIdentity::resolve(name);
        const LogIdentity::Id b = LogIdentity::resolve(other);
        QVERIFY2(QDir::isAbsolutePath(a.file) && a.file.startsWith(a.folder + QLatin1Char('/')),
                 qPrintable(a.file));
        QCOMPARE(a == b, same);
        QCOMPARE(LogIdentity::queueOf(a) == LogIdentity::queueOf(b), same || a.folder == b.folder);
        if (same)
            QCOMPARE(a.file, path(QDir::cleanPath(name)));
    }

    // Without a look at the file system a name is known as written, absolute and cleaned; once its
    // first work has run, as the file it names.
    void learnedOnItsFirstWork_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("asWritten");
        QTest::newRow("./") << "./logs/./site.html"
                            << "logs/site.html";
        QTest::newRow("linked folder") << "linked/learned.html"
                                       << "linked/learned.html";
        QTest::newRow("link to the file") << "link2.html"
                                          << "link2.html";
    }
    void learnedOnItsFirstWork()
    {
        QFETCH(QString, name);
        QFETCH(QString, asWritten);
        QCOMPARE(LogIdentity::known(name).file, path(asWritten));
        runUnder(name);
        QCOMPARE(LogIdentity::known(name), LogIdentity::resolve(name));
    }

    // Work held on the queue of the file one name means holds the work of every other name of the
    // file, in the order it came; other folders go on meanwhile. Each piece is given the file.
    void heldQueueHoldsEveryNameOfTheFile_data()
    {
        QTest::addColumn<QString>("other");
        QTest::newRow("./") << "./logs/site.html";
        QTest::newRow("linked folder") << "linked/site.html";
        QTest::newRow("link to the file") << "abs.html";
        QTest::newRow("link whose folder is linked") << "linked/../link.html";
    }
    void heldQueueHoldsEveryNameOfTheFile()
    {
        QFETCH(QString, other);
        const QString name = QStringLiteral("logs/site.html");
        runUnder(name);
        runUnder(other);
        auto held = std::make_shared<std::atomic<int>>(0);
        auto files = std::make_shared<QStringList>();
        {
            const auto hold = holdQueue(name);
            QVERIFY(LogIdentity::start(other, [held, files](const QString &f) {
                *held = *held == 0 ? 1 : -1;
                *files << f;
            }));
            QVERIFY(LogIdentity::start(name, [held, files](const QString &f) {
                *held = *held == 1 ? 2 : -1;
                *files << f;
            }));
            runUnder(QStringLiteral("logs/x/another.html"));
            QCOMPARE(int(*held), 0);
        }
        QTRY_COMPARE(int(*held), 2);
        QCOMPARE(*files, QStringList(2, path(name)));
    }

    // The first work of a name not learned yet waits behind work held on the queue of the file
    // another name means, and runs once it goes on; so does the look that learns it when the name
    // means the file as written.
    void firstWorkOfANameWaitsBehindHeldWork_data()
    {
        QTest::addColumn<QString>("other");
        QTest::newRow("./") << "./logs/./site.html";
        QTest::newRow("linked folder") << "linked/./site.html";
        QTest::newRow("link to the file") << "./link2.html";
    }
    void firstWorkOfANameWaitsBehindHeldWork()
    {
        QFETCH(QString, other);
        const QString name = QStringLiteral("logs/site.html");
        runUnder(name);
        auto ran = std::make_shared<std::atomic<bool>>(false);
        {
            const auto hold = holdQueue(name);
            QVERIFY(LogIdentity::start(other, [ran](const QString &) { *ran = true; }));
            // The queue of an unrelated folder goes past it meanwhile.
            runUnder(QStringLiteral("logs/x/another.html"));
            QVERIFY(!*ran);
        }
        QTRY_VERIFY(*ran);
        QCOMPARE(LogIdentity::known(other), LogIdentity::known(name));
    }

    // A link changed while the program runs: the name is learned anew before its next piece, which
    // runs on the queue of the file the link leads to now and is given that file, behind the work
    // held there; the pieces of the name keep their order, and none touches the old file.
    void linkChangedIsLearnedAgain()
    {
        const QString name = QStringLiteral("moving.html");
        const QString first = path(QStringLiteral("logs/first.html"));
        const QString second = path(QStringLiteral("logs/x/second.html"));
        QVERIFY(QFile::link(first, path(name)));
        QCOMPARE(runUnder(name), first);
        QVERIFY(QFile::remove(path(name)));
        QVERIFY(QFile::link(second, path(name)));
        runUnder(second); // the new file's queue is known
        auto order = std::make_shared<QStringList>();
        auto lock = std::make_shared<std::mutex>();
        {
            const auto hold = holdQueue(second);
            for (int i = 0; i < 3; ++i)
                QVERIFY(LogIdentity::start(name, [i, order, lock](const QString &f) {
                    const std::lock_guard lk(*lock);
                    *order << QString::number(i) + QLatin1Char(' ') + f;
                }));
            QTest::qWait(200);
            const std::lock_guard lk(*lock);
            QVERIFY2(order->isEmpty(), qPrintable(order->join(QLatin1Char(','))));
        }
        QTRY_COMPARE(order->size(), 3);
        QCOMPARE(*order, (QStringList{"0 " + second, "1 " + second, "2 " + second}));
        QCOMPARE(LogIdentity::known(name).file, second);
        // Started now, a piece goes to the new file's queue at once.
        QCOMPARE(runUnder(name), second);
    }
};

QTEST_GUILESS_MAIN(tst_LogIdentity)
#include "tst_LogIdentity.moc"
