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
#include "SiteListModel.h"
#include "frmMain.h"
#include "frmMeter.h"
#include "modDLG.h"
#include "modStartup.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QProcessEnvironment>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>

#define QARN_TEST_MAIN(TestClass)                                                                            \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        setUpTestHome();                                                                                     \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                             \
        QApplication app(argc, argv);                                                                        \
        InstallSiteLifecycle();                                                                              \
        InstallSiteMonitor();                                                                                \
        InstallMeterWindows();                                                                               \
        TestClass tc;                                                                                        \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

// A line of the main window's site list as the operator sees it, read through the list's view and
// model: its cells' texts, its check box, its icon and whether it is selected.
struct ListLine
{
    const QTreeView *view = nullptr;
    QModelIndex index; // column 0 of the line's row
    QString text(int column) const { return index.siblingAtColumn(column).data().toString(); }
    Qt::CheckState checkState(int column) const
    {
        return Qt::CheckState(index.siblingAtColumn(column).data(Qt::CheckStateRole).toInt());
    }
    QIcon icon(int column) const
    {
        return index.siblingAtColumn(column).data(Qt::DecorationRole).value<QIcon>();
    }
    QString iconKey() const { return index.data(SiteListModel::IconKeyRole).toString(); }
    bool isSelected() const { return view->selectionModel()->isRowSelected(index.row(), {}); }
    // Ticks or clears the check box as the operator's click does.
    void setCheckState(int column, Qt::CheckState state) const
    {
        const_cast<QAbstractItemModel *>(index.model())
            ->setData(index.siblingAtColumn(column), state, Qt::CheckStateRole);
    }
    operator QModelIndex() const { return index; }
};

// The main window's list line of a core line, as the operator sees it: text, status, check box and
// icon.
inline QString shownLine(const frmMain *main, const SiteLine *line)
{
    const QModelIndex index = main->IndexOf(line);
    if (!index.isValid())
        return QStringLiteral("<no line>");
    const ListLine shown{main->lstDisplay, index};
    return shown.text(SiteListModel::HostColumn) + QLatin1Char('|') +
           shown.text(SiteListModel::StatusColumn) + QStringLiteral(" [") +
           (shown.checkState(0) == Qt::Checked ? QStringLiteral("x") : QStringLiteral(" ")) +
           QStringLiteral("] ") + shown.iconKey();
}

// The text the main window's list shows in a cell (by column key) of the line with that text;
// empty when there is no such line or window.
inline QString shownCell(const QString &lineText, const QString &column)
{
    const frmMain *main = MainForm();
    const QModelIndex index = main ? main->IndexOf(FindSiteLine(lineText)) : QModelIndex();
    return index.siblingAtColumn(SiteListModel::columnOf(column)).data().toString();
}

inline QString coreLine(const SiteLine *line)
{
    return line->text + QLatin1Char('|') + line->status + QStringLiteral(" [") +
           (line->checked ? QStringLiteral("x") : QStringLiteral(" ")) + QStringLiteral("] ") + line->icon;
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
    // The i-th line of the main list and the core line it shows.
    ListLine item(int i) const { return {main->lstDisplay, main->lstDisplay->model()->index(i, 0)}; }
    SiteLine *row(int i) const { return main->LineAt(item(i)); }
    int rowCount() const { return main->lstDisplay->model()->rowCount(); }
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

// A home of its own for the whole program started as a child process (as another user would run
// it): its data, config and runtime folders, and the environment that points the child at them.
struct ChildHome
{
    QTemporaryDir dir;
    ChildHome()
    {
        for (const char *d : {"data", "config", "runtime"})
            QDir().mkpath(dir.filePath(QLatin1String(d)));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString filePath(const QString &name) const { return dir.filePath(name); }
    // The environment of the child on the given platform (offscreen, perhaps with its options).
    QProcessEnvironment environment(const QString &platform = QStringLiteral("offscreen")) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("XDG_DATA_HOME"), filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), filePath(QStringLiteral("runtime")));
        return env;
    }
};

// Starts the program headless as its entry point does, polling every scanInterval ms.
inline bool StartProgram(int scanInterval)
{
    Options().setSettingsFile(ProgramFolder() + QStringLiteral("/Settings.ini"));
    if (!IniFile::writeString(QStringLiteral("QarnGUI"), QStringLiteral("ScanInterval"),
                              QString::number(scanInterval), Options().SettingsFile()))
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
