// The file dialogs: the filter list conversion, the start folder, and what the wrappers hand back
// for a chosen file, several files and a cancel (the dialog itself is answered by the test).
#include "../core/XdgTestHome.h"
#include "modDLG.h"
#include "modMain.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// The raw filter list alternates description and pattern, separated by pipes. Here there are two
// pairs: "Workspace File (*.qvw)" with "*.qvw", and "All files (*.*)" with "*.*".
const QString Workspace = QStringLiteral("Workspace File (*.qvw)|*.qvw|All files (*.*)|*.*");
QString nul()
{
    // Returns a one-character string holding U+0000. The tests build the NUL-separated lists from
    // it because a C string literal would end at an embedded NUL.
    return QString(QChar(0));
}
} // namespace

// Constructed during static initialisation, before QTEST_MAIN's main runs, and kept until the
// program ends, so it spans every test function.
static const XdgTestHome g_home;

// Every test except the last installs a runner through answerWith, which inspects and answers the
// prepared QFileDialog in place of a user.
class tst_Dlg : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // What the prepared dialog looked like, and how the test answers it.
    struct Seen
    {
        // A snapshot of the prepared dialog, taken by the runner before it answers.
        QString title;
        QStringList filters;
        QString selectedFilter;
        QString directory;
        QString defaultSuffix;
        QFileDialog::FileMode mode{};
        QFileDialog::AcceptMode accept{};
        // Set to the inverse of the DontConfirmOverwrite option, so true means the dialog would
        // ask before replacing a file.
        bool confirmOverwrite = false;
    } m_seen;
    // An empty list makes the runner return false, which the wrappers treat as a cancel.
    QStringList m_answerFiles;
    int m_answerFilter = 0; // 1-based; 0 keeps what the dialog shows

    // Stores the answer in members and installs a lambda that captures this. The lambda therefore
    // reads m_answerFiles and m_answerFilter at the time the dialog runs, not when answerWith is
    // called.
    void answerWith(QStringList files, int filter = 0)
    {
        m_answerFiles = std::move(files);
        m_answerFilter = filter;
        SetFileDialogRunner([this](QFileDialog &d, QStringList &files, QString &filter) {
            // The snapshot is taken before the cancel check, so m_seen is filled even when the
            // answer is a cancel.
            m_seen = {d.windowTitle(),        d.nameFilters(),
                      d.selectedNameFilter(), d.directory().absolutePath(),
                      d.defaultSuffix(),      d.fileMode(),
                      d.acceptMode(),         !d.testOption(QFileDialog::DontConfirmOverwrite)};
            if (m_answerFiles.isEmpty())
                return false;
            files = m_answerFiles;
            // QStringList::value returns an empty string for an index out of range. With filter 2,
            // the runner hands back nameFilters()[1], which is "All files (*.*) (*)".
            filter = m_answerFilter ? d.nameFilters().value(m_answerFilter - 1) : d.selectedNameFilter();
            return true;
        });
    }

private slots:
    // Runs after each test function and replaces the runner with an empty one, so a lambda
    // installed by one test does not answer the next. realDialogAppliesTheDefaultExtension
    // installs no runner of its own.
    void cleanup() { SetFileDialogRunner({}); }

    // The columns are the pipe list, its NUL-separated form ending in two NULs, and the name
    // filters that form gives the dialog. The test passes the converted column on to
    // DialogNameFilters, so each row checks both steps.
    void filterConversion_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("converted");
        QTest::addColumn<QStringList>("dialogFilters");
        // The description keeps its own parentheses and the pattern is appended in another pair.
        // The pattern "*.*" becomes "*".
        QTest::newRow("workspace") << Workspace
                                   << "Workspace File (*.qvw)" + nul() + "*.qvw" + nul() + "All files (*.*)" +
                                          nul() + "*.*" + nul() + nul()
                                   << QStringList{"Workspace File (*.qvw) (*.qvw)", "All files (*.*) (*)"};
        QTest::newRow("event list") << "Text Documents (*.txt)|*.txt|All Files (*.*)|*.*"
                                    << "Text Documents (*.txt)" + nul() + "*.txt" + nul() +
                                           "All Files (*.*)" + nul() + "*.*" + nul() + nul()
                                    << QStringList{"Text Documents (*.txt) (*.txt)", "All Files (*.*) (*)"};
        // Semicolon-separated patterns, even with a space after a semicolon, become one
        // space-separated list inside a single pair of parentheses.
        QTest::newRow("several patterns") << "Logs|*.htm;*.html; *.rtf"
                                          << "Logs" + nul() + "*.htm;*.html; *.rtf" + nul() + nul()
                                          << QStringList{"Logs (*.htm *.html *.rtf)"};
        // The colon splits like a pipe, giving the parts "Logs", " text" and "*.txt". The first
        // two form a pair, shown as "Logs (text)", while "*.txt" has no pattern after it and
        // yields no filter.
        QTest::newRow("colon cuts a description")
            << "Logs: text|*.txt"
            << "Logs" + nul() + " text" + nul() + "*.txt" + nul() + nul() << QStringList{"Logs (text)"};
        // Even empty input converts to two NULs, and it gives no dialog filters.
        QTest::newRow("empty") << "" << nul() + nul() << QStringList{};
        // A description with no pattern after it gives no dialog filter.
        QTest::newRow("description without pattern") << "Only a name"
                                                     << "Only a name" + nul() + nul() << QStringList{};
    }
    void filterConversion()
    {
        QFETCH(QString, filter);
        QFETCH(QString, converted);
        QFETCH(QStringList, dialogFilters);
        QCOMPARE(ConvertFilterList(filter), converted);
        QCOMPARE(DialogNameFilters(converted), dialogFilters);
    }

    // FilterLookup returns the index-th description and pattern pair, counted from 1, joined by
    // one NUL.
    void filterLookup_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("pair");
        const QString converted = ConvertFilterList(Workspace);
        QTest::newRow("first") << converted << 1 << "Workspace File (*.qvw)" + nul() + "*.qvw";
        QTest::newRow("second") << converted << 2 << "All files (*.*)" + nul() + "*.*";
        // The list does not need its closing NULs for the last pair to be found.
        QTest::newRow("without closing NULs") << "a" + nul() + "*.a" << 1 << "a" + nul() + "*.a";
        // An index past the last pair, zero, or an empty list all give an empty string.
        QTest::newRow("beyond the list") << converted << 3 << "";
        QTest::newRow("zero") << converted << 0 << "";
        QTest::newRow("empty list") << "" << 1 << "";
    }
    void filterLookup()
    {
        QFETCH(QString, list);
        QFETCH(int, index);
        QFETCH(QString, pair);
        QCOMPARE(FilterLookup(list, index), pair);
    }

    // TrimNull keeps only the text before the first NUL. A leading NUL therefore leaves an empty
    // string.
    void trimNull()
    {
        QCOMPARE(TrimNull("abc" + nul() + "def"), QString("abc"));
        QCOMPARE(TrimNull("abc"), QString("abc"));
        QCOMPARE(TrimNull(nul() + "x"), QString());
    }

    // A non-empty initDir is used as it is. Otherwise the folder is fileName up to and including
    // its last separator, where either slash or backslash counts.
    void startFolder_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("initDir");
        QTest::addColumn<QString>("folder");
        QTest::newRow("given folder wins") << "/a/b.qvw"
                                           << "/c"
                                           << "/c";
        QTest::newRow("slash path") << "/home/u/sites.qvw"
                                    << ""
                                    << "/home/u/";
        // The last separator is the backslash before "z.qvw", so the result keeps both kinds of
        // separator: "C:\x/y\".
        QTest::newRow("backslash before slash") << "C:\\x/y\\z.qvw"
                                                << ""
                                                << "C:\\x/y\\";
        // With no separator in the name, and also with an empty name, the start folder is empty.
        QTest::newRow("bare name") << "sites.qvw"
                                   << ""
                                   << "";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
    }
    void startFolder()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, initDir);
        QFETCH(QString, folder);
        QCOMPARE(DialogStartFolder(fileName, initDir), folder);
    }

    // With an empty initDir, the dialog starts in the folder of the proposed name. The answer
    // picks the second filter.
    void openChoosesSecondFilter()
    {
        const QString chosen = m_dir.filePath("sites.qvw");
        answerWith({chosen}, 2);
        QString fileName = m_dir.filePath("proposed.qvw"), fileTitle, filter = Workspace;
        bool readOnly = false;
        int filterIndex = 1;
        // The flags go in as 0x80004 plus the hook and template bits. They come back with those
        // two bits cleared and FileMustExist added.
        int flags = 0x80004 | DlgFlags::EnableHook | DlgFlags::EnableTemplate;
        QVERIFY(OpenDialog(fileName, fileTitle, true, false, readOnly, false, filter, filterIndex, "",
                           "Load Workspace File", "", nullptr, flags));
        QCOMPARE(m_seen.title, QString("Load Workspace File"));
        QCOMPARE(m_seen.mode, QFileDialog::ExistingFile);
        QCOMPARE(m_seen.accept, QFileDialog::AcceptOpen);
        QCOMPARE(m_seen.directory, m_dir.path());
        // Only the first 22 characters are compared, which is the description. The dialog's filter
        // repeats the pattern: "Workspace File (*.qvw) (*.qvw)".
        QCOMPARE(m_seen.selectedFilter.left(22), QString("Workspace File (*.qvw)"));
        QCOMPARE(fileName, chosen);
        QCOMPARE(fileTitle, QString("sites.qvw"));
        // The chosen dialog filter maps back to index 2, and filter is replaced by that pair
        // alone.
        QCOMPARE(filterIndex, 2);
        QCOMPARE(filter, "All files (*.*)" + nul() + "*.*");
        QCOMPARE(flags, 0x80004 | DlgFlags::FileMustExist);
        QVERIFY(!readOnly);
    }

    // Two files are chosen with the flags starting at 0.
    void openSeveralFiles()
    {
        answerWith({m_dir.filePath("a.qvw"), m_dir.filePath("b.qvw")});
        QString fileName, fileTitle = "old", filter = Workspace;
        bool readOnly = true;
        int filterIndex = 1, flags = 0;
        QVERIFY(OpenDialog(fileName, fileTitle, false, true, readOnly, true, filter, filterIndex,
                           m_dir.path(), "Pick", "", nullptr, flags));
        QCOMPARE(m_seen.mode, QFileDialog::ExistingFiles);
        // Several files come back as their folder followed by each bare name, with one NUL before
        // each name. No title is set.
        QCOMPARE(fileName, m_dir.path() + nul() + "a.qvw" + nul() + "b.qvw");
        QCOMPARE(fileTitle, QString());
        // These are the flags this call's arguments produce, and readOnly keeps the true it was
        // given.
        QCOMPARE(flags, DlgFlags::AllowMultiSelect | DlgFlags::ReadOnly | DlgFlags::HideReadOnly);
        QVERIFY(readOnly);

        // A single file under the same call comes back as a full path, not in the folder-and-NUL
        // form.
        answerWith({m_dir.filePath("a.qvw")});
        QVERIFY(OpenDialog(fileName, fileTitle, false, true, readOnly, true, filter, filterIndex,
                           m_dir.path(), "Pick", "", nullptr, flags));
        QCOMPARE(fileName, m_dir.filePath("a.qvw"));
    }

    // The proposed name's folder becomes the start folder, and "qvw" becomes the dialog's default
    // suffix.
    void saveProposesNameAndExtension()
    {
        answerWith({m_dir.filePath("new.qvw")});
        QString fileName = m_dir.filePath("Untitled.qvw"), fileTitle, filter = Workspace;
        int filterIndex = 1, flags = 0x80006;
        QVERIFY(SaveDialog(fileName, fileTitle, false, filter, filterIndex, "", "Save Workspace File", "qvw",
                           nullptr, flags));
        QCOMPARE(m_seen.title, QString("Save Workspace File"));
        QCOMPARE(m_seen.accept, QFileDialog::AcceptSave);
        QCOMPARE(m_seen.defaultSuffix, QString("qvw"));
        QCOMPARE(m_seen.directory, m_dir.path());
        QVERIFY(m_seen.confirmOverwrite);
        QCOMPARE(fileName, m_dir.filePath("new.qvw"));
        QCOMPARE(fileTitle, QString("new.qvw"));
        // In this call the flags come back unchanged.
        QCOMPARE(flags, 0x80006);
        // Because the runner keeps the shown filter, filter becomes the pair at the filterIndex
        // passed in, which is 1.
        QCOMPARE(filter, "Workspace File (*.qvw)" + nul() + "*.qvw");

        // Without the prompt flag the dialog does not ask before replacing; the read-only box is
        // always hidden.
        flags = 0x80000;
        // The assignment inside the argument list resets filter before the call, because the
        // previous call cut it down to one pair.
        QVERIFY(SaveDialog(fileName, fileTitle, false, filter = Workspace, filterIndex, "", "t", "", nullptr,
                           flags));
        QVERIFY(!m_seen.confirmOverwrite);
        // The flags gain HideReadOnly.
        QCOMPARE(flags, 0x80000 | DlgFlags::HideReadOnly);
    }

    // answerWith({}) makes the runner report a cancel.
    void cancelEmptiesTheAnswers()
    {
        answerWith({});
        QString fileName = "/x/y.qvw", fileTitle = "y.qvw", filter = Workspace;
        bool readOnly = false;
        int filterIndex = 1, flags = 0x80004;
        QVERIFY(!OpenDialog(fileName, fileTitle, true, false, readOnly, false, filter, filterIndex, "", "t",
                            "", nullptr, flags));
        QVERIFY(fileName.isEmpty() && fileTitle.isEmpty() && filter.isEmpty());
        // After a cancel, the flags are zeroed as well as the strings.
        QCOMPARE(flags, 0);

        // The comma operator runs the four assignments in order, restoring the inputs the first
        // call emptied.
        fileName = "/x/y.qvw", fileTitle = "y.qvw", filter = Workspace, flags = 0x80006;
        QVERIFY(!SaveDialog(fileName, fileTitle, true, filter, filterIndex, "", "t", "qvw", nullptr, flags));
        QVERIFY(fileName.isEmpty() && fileTitle.isEmpty() && filter.isEmpty());
        QCOMPARE(flags, 0);
    }

    // The timer fires while SaveDialog's modal loop is running. It finds the dialog as the active
    // modal widget and fills its file name box, looked up by object name.
    void realDialogAppliesTheDefaultExtension()
    {
        // The real dialog, answered by typing a name without extension and pressing Enter.
        QTimer::singleShot(200, this, [] {
            auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // QVERIFY inside the lambda returns only from the lambda.
            QVERIFY(d);
            auto *name = d->findChild<QLineEdit *>("fileNameEdit");
            QVERIFY(name);
            name->setText("typed");
            // Calling through QDialog reaches accept as a public slot, and virtual dispatch still
            // runs QFileDialog's own accept, which reads the typed name.
            static_cast<QDialog *>(d)->accept();
        });
        QString fileName = m_dir.filePath("Untitled.qvw"), fileTitle, filter = Workspace;
        int filterIndex = 1, flags = 0x80006;
        QVERIFY(SaveDialog(fileName, fileTitle, true, filter, filterIndex, "", "Save Workspace File", "qvw",
                           nullptr, flags));
        // The typed name without an extension gains ".qvw" from the default suffix, in the
        // proposed name's folder.
        QCOMPARE(fileName, m_dir.filePath("typed.qvw"));
    }
};

// QTEST_MAIN creates the application object that the widgets and dialogs need.
QTEST_MAIN(tst_Dlg)
#include "tst_dlg.moc"
