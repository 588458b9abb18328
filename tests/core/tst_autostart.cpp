// The autostart entry that starts the program with the session: written, read back and removed in
// a temporary config folder, with program paths that need quoting.
#include "Autostart.h"
#include "XdgTestHome.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks the entry that starts the program with the session: Autostart::setValue writes a desktop
// file, queryValue reads the program path back from its Exec line, and deleteValue removes it.
// g_home is a static, so it is built before main() and every entry lands in its temporary config
// folder. Data-driven cases pin how Exec quotes awkward paths and how entries written by other
// tools are read. The last case points the config folder elsewhere and restores it at its end.
static const XdgTestHome g_home;

class tst_Autostart : public QObject
{
    Q_OBJECT

    static QString execLineOf(const QString &entryPath)
    {
        // Returns what follows the first line that starts with "Exec=", in whatever group it
        // stands. Returns empty when the file cannot be opened or has no such line.
        QFile f(entryPath);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("Exec="))
                return QString::fromUtf8(line.mid(5));
        return {};
    }

private slots:
    void entryLivesInTheAutostartFolder()
    {
        // The path follows XDG_CONFIG_HOME, which g_home pointed at its own "config" folder.
        QCOMPARE(Autostart::entryPath("QarnGUI"), g_home.path("config") + "/autostart/QarnGUI.desktop");
    }

    void writeReadRemove_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec"); // the Exec value as it must stand in the file
        QTest::newRow("plain") << "/usr/bin/QarnMulti"
                               << "\"/usr/bin/QarnMulti\"";
        QTest::newRow("blanks") << "/opt/Qarn Multi/bin/QarnMulti"
                                << "\"/opt/Qarn Multi/bin/QarnMulti\"";
        // Once the C++ escapes are read, the file holds two backslashes before each quote, e.g.
        // \\"b\\". The next rows use the same doubling for $ and `; a lone backslash becomes four,
        // and % is doubled.
        QTest::newRow("double quote") << "/opt/a \"b\"/QarnMulti"
                                      << "\"/opt/a \\\\\"b\\\\\"/QarnMulti\"";
        QTest::newRow("dollar and backquote") << "/opt/$HOME/`id`/QarnMulti"
                                              << "\"/opt/\\\\$HOME/\\\\`id\\\\`/QarnMulti\"";
        QTest::newRow("backslash") << "/opt/a\\b/QarnMulti"
                                   << "\"/opt/a\\\\\\\\b/QarnMulti\"";
        QTest::newRow("percent") << "/opt/100%/QarnMulti"
                                 << "\"/opt/100%%/QarnMulti\"";
        QTest::newRow("single quote and semicolon") << "/opt/it's;rm/QarnMulti"
                                                    << "\"/opt/it's;rm/QarnMulti\"";
        // The line break is stored as the two characters backslash and n, so the Exec value stays
        // on one line.
        QTest::newRow("line break") << "/opt/a\nb/QarnMulti"
                                    << "\"/opt/a\\nb/QarnMulti\"";
        QTest::newRow("non-ASCII") << QString::fromUtf8("/opt/Zähler/QarnMulti")
                                   << QString::fromUtf8("\"/opt/Zähler/QarnMulti\"");
    }
    void writeReadRemove()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        // Each row starts with no entry, and deleting an entry that is absent still counts as
        // success.
        QVERIFY(Autostart::deleteValue("QarnGUI"));
        QCOMPARE(Autostart::queryValue("QarnGUI"), QString());

        QVERIFY(Autostart::setValue("QarnGUI", path, "QarnMulti"));
        const QString file = Autostart::entryPath("QarnGUI");
        // Compares the raw bytes of the file, so the quoting is checked as written, before
        // queryValue undoes it.
        QCOMPARE(execLineOf(file), exec);
        QCOMPARE(Autostart::queryValue("QarnGUI"), path);

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        QVERIFY(content.startsWith("[Desktop Entry]\n"));
        QVERIFY(content.contains("\nType=Application\n"));
        QVERIFY(content.contains("\nName=QarnMulti\n"));
        f.close();

        QVERIFY(Autostart::deleteValue("QarnGUI"));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(Autostart::queryValue("QarnGUI"), QString());
        QVERIFY(Autostart::deleteValue("QarnGUI")); // nothing left to delete is no failure
    }

    void readsEntriesWrittenByOthers_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("program");
        QTest::newRow("unquoted with argument")
            << QByteArray("[Desktop Entry]\nExec=/usr/bin/qarn --min\n") << "/usr/bin/qarn";
        QTest::newRow("escaped blank inside quotes")
            << QByteArray("[Desktop Entry]\nExec=\"/opt/a\\sb/qarn\"\n") << "/opt/a b/qarn";
        // Outside quotes the expected program ends at the escaped blank, here "/opt/a".
        QTest::newRow("escaped blank ends an unquoted argument")
            << QByteArray("[Desktop Entry]\nExec=/opt/a\\sb/qarn\n") << "/opt/a";
        QTest::newRow("single-level quote escape")
            << QByteArray("[Desktop Entry]\nExec=\"/opt/x\\\"y/qarn\" %U\n") << "/opt/x\"y/qarn";
        // An Exec line in any group other than [Desktop Entry] is not read.
        QTest::newRow("Exec of another group ignored")
            << QByteArray("[Desktop Action x]\nExec=/bin/other\n[Desktop Entry]\nName=n\n") << "";
        QTest::newRow("empty Exec") << QByteArray("[Desktop Entry]\nExec=\n") << "";
    }
    void readsEntriesWrittenByOthers()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, program);
        // setValue runs only so the folder exists; the file is then overwritten with the row's
        // bytes.
        QVERIFY(Autostart::setValue("QarnGUI", "/x", "x")); // creates the folder
        QFile f(Autostart::entryPath("QarnGUI"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        QCOMPARE(Autostart::queryValue("QarnGUI"), program);
    }

    void failsWhenTheFolderCannotBeMade()
    {
        // A file where the autostart folder should be: the write fails and says so.
        QTemporaryDir other;
        QFile blocker(other.filePath("autostart"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        // Points the config folder at a directory whose "autostart" is a plain file, so the
        // entry's folder cannot be made.
        qputenv("XDG_CONFIG_HOME", other.path().toUtf8());
        QVERIFY(!Autostart::setValue("QarnGUI", "/usr/bin/QarnMulti", "QarnMulti"));
        QCOMPARE(Autostart::queryValue("QarnGUI"), QString());
        // Restores g_home's folder for the cases that follow.
        qputenv("XDG_CONFIG_HOME", saved);
    }
};

QTEST_MAIN(tst_Autostart)
#include "tst_autostart.moc"
