// Shared pieces of the tests of the program's windows: the headless fixtures of the site core, plus
// a main window that shows the core's rows and event list, the monitor windows and the site
// monitor, all on the offscreen platform.
#pragma once
#include "../core/CoreTestSupport.h"
#include "GuiServices.h"
#include "InstallMonitor.h"
#include "MeterWindows.h"
#include "Program.h"
#include "SingleInstance.h"
#include "frmMain.h"
#include "frmMeter.h"
#include "modDLG.h"
#include "modStartup.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTreeWidget>

#include <memory>

#define QARN_TEST_MAIN(TestClass)                                                                            \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        setUpTestHome();                                                                                     \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                             \
        QApplication app(argc, argv);                                                                        \
        InstallSiteMonitor();                                                                                \
        InstallMeterWindows();                                                                               \
        TestClass tc;                                                                                        \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

// The main window's list line of a core row, as the operator sees it: text, check box, icon and
// the cells by column key.
inline QString shownLine(const frmMain *main, const SiteRow *row)
{
    const QTreeWidgetItem *item = main->ItemOf(row);
    if (!item)
        return QStringLiteral("<no line>");
    // Every column of the list, also those whose text the line was never given (an item counts
    // only the columns it holds a text for).
    const int columns = item->treeWidget() ? item->treeWidget()->columnCount() : item->columnCount();
    QStringList cells;
    for (int c = 0; c < columns; ++c)
        cells << item->text(c);
    return cells.join(QLatin1Char('|')) + QStringLiteral(" [") +
           (item->checkState(0) == Qt::Checked ? QStringLiteral("x") : QStringLiteral(" ")) +
           QStringLiteral("] ") + item->data(0, Qt::UserRole + 1).toString();
}

inline QString coreLine(const SiteRow *row)
{
    QStringList cells{row->text};
    for (const QString &c : row->cells)
        cells << c;
    return cells.join(QLatin1Char('|')) + QStringLiteral(" [") +
           (row->checked ? QStringLiteral("x") : QStringLiteral(" ")) + QStringLiteral("] ") + row->icon;
}

// Program state for one window test: the headless fixture and a main window.
struct MainFixture : SiteFixture
{
    QPointer<frmMain> main;
    void setUp()
    {
        SiteFixture::setUp();
        main = new frmMain();
        // As the program does: the core and the other windows ask this window.
        SetProgramMainWindow(main);
    }
    void tearDown()
    {
        ProgramSiteTable().discardSites();
        delete main;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SiteFixture::tearDown();
    }
    // The i-th line of the main list and the core row it shows.
    QTreeWidgetItem *item(int i) const { return main->lstDisplay->topLevelItem(i); }
    SiteRow *row(int i) const { return main->RowOf(item(i)); }
    int rowCount() const { return main->lstDisplay->topLevelItemCount(); }
    // Every line of the list shows its core row, in the order of the site table.
    bool listShowsCore() const
    {
        if (rowCount() != SiteFixture::rowCount())
            return false;
        for (int i = 0; i < rowCount(); ++i)
            if (row(i) != SiteFixture::row(i) || shownLine(main, row(i)) != coreLine(row(i)))
                return false;
        return true;
    }
    // The event list as the window shows it: "source | message".
    QStringList eventMessages() const
    {
        QStringList out;
        for (int i = 0; i < main->lstLog->topLevelItemCount(); ++i)
            out << main->lstLog->topLevelItem(i)->text(1) + QStringLiteral(" | ") +
                       main->lstLog->topLevelItem(i)->text(2);
        return out;
    }
};

// The program's file dialogs answered by the test: what each one showed, and the answers the next
// ones give in turn (an empty answer, or none left, cancels).
struct FileDialogRecorder
{
    struct Seen
    {
        QString title;
        QStringList filters;
        QString suffix;
        QString proposed;
        bool save = false;
    };
    QList<Seen> dialogs;
    QStringList answers;

    void install()
    {
        SetFileDialogRunner([this](QFileDialog &d, QStringList &files, QString &filter) {
            dialogs.append({d.windowTitle(), d.nameFilters(), d.defaultSuffix(), d.selectedFiles().value(0),
                            d.acceptMode() == QFileDialog::AcceptSave});
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            if (answer.isEmpty())
                return false;
            files = {answer};
            filter = d.nameFilters().value(0);
            return true;
        });
    }
    static void uninstall() { SetFileDialogRunner({}); }
    void clear()
    {
        dialogs.clear();
        answers.clear();
    }
};

// The program StartProgram started, until EndProgram.
inline std::unique_ptr<Program> &StartedProgram()
{
    static std::unique_ptr<Program> program;
    return program;
}

// Starts the program headless as its entry point does, polling every scanInterval ms.
inline bool StartProgram(int scanInterval)
{
    SettingsFile = ProgramFolder() + QStringLiteral("/Settings.ini");
    if (!IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("ScanInterval"),
                              QString::number(scanInterval), SettingsFile))
        return false;
    StartedProgram() = std::make_unique<Program>();
    return StartedProgram()->startUp(QString()) && StartedProgram()->mainWindow();
}

// Ends what StartProgram started: the main window, the site table, the program's parts and the
// instance lock.
inline void EndProgram()
{
    if (frmMain *f = MainForm())
        delete f;
    ProgramSiteTable().discardSites();
    StartedProgram().reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SingleInstance::release();
}
