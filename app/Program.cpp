#include "Program.h"

#include "Background.h"
#include "EventList.h"
#include "INETThread.h"
#include "MailClient.h"
#include "MainWindowPort.h"
#include "ProgramOptions.h"
#include "SMTPMailer.h"
#include "WinTimer.h"
#include "WindowPlacement.h"
#include "frmMain.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modSites.h"
#include "modStartup.h"

QString WaitingForAThreadText(const QString &queue, const QStringList &holders)
{
    constexpr int Named = 5; // the holders named; the others are counted
    const auto name = [](const QString &q) {
        return q.isEmpty() ? QStringLiteral("the program's background work") : q;
    };
    QStringList named;
    for (qsizetype i = 0; i < holders.size() && i < Named; ++i)
        named << name(holders[i]);
    QString where = named.join(QStringLiteral("; "));
    if (holders.size() > Named)
        where += QStringLiteral("; and %1 more").arg(holders.size() - Named);
    return QStringLiteral("Waiting for ") + name(queue) +
           QStringLiteral(
               ": every thread for file work is held by a file operation that has not ended (in ") +
           where + QStringLiteral("); the work waits until one of them ends.");
}

Program::Program(QObject *parent) : QObject(parent), m_sites(&ProgramSiteTable()) {}

Program::~Program()
{
    if (EmailClient() == m_mailClient)
        SetEmailClient(nullptr);
}

frmMain *Program::mainWindow() const
{
    return m_mainWindow.data();
}

void Program::startParts()
{
    if (m_mailClient)
        return;
    InstallSiteLifecycle();
    InstallProgramWindows();
    InstallRequestServerReporter();
    // A queue of background work whose piece does not end (a log folder on a share that stopped
    // answering) is said once in the event list.
    Background::setStuckReporter([](const QString &queue) {
        PrintMsg(Options().AppTitle(),
                 QStringLiteral("Waiting for ") +
                     (queue.isEmpty() ? QStringLiteral("the program's background work") : queue) +
                     QStringLiteral(": a file operation there has not ended for more than a second; the work "
                                    "behind it waits until it does."),
                 false);
    });
    // Work that cannot have a thread, because file operations that do not end hold them all, is
    // said once too, with where those operations hang.
    Background::setWaitReporter([](const QString &queue, const QStringList &holders) {
        PrintMsg(Options().AppTitle(), WaitingForAThreadText(queue, holders), false);
    });
    // Its progress and errors go to the event list under the caller's ID.
    m_mailClient = new SMTPMailer(this);
    m_mailClient->setObjectName(QStringLiteral("EmailClient"));
    SetEmailClient(m_mailClient);
}

bool Program::startUp(const QString &commandLine)
{
    startParts();
    switch (RunStartup(commandLine)) {
    case StartupOutcome::End:
        return false;
    case StartupOutcome::Uninstall:
        return true;
    case StartupOutcome::MainWindow:
        break;
    }
    openMainWindow();
    return true;
}

void Program::openMainWindow()
{
    auto *main = new frmMain(*m_sites);
    main->setAttribute(Qt::WA_DeleteOnClose);
    m_mainWindow = main;
    // The site core and the other windows ask the main window through its port; the port is
    // forgotten when the window goes.
    SetProgramMainWindow(main);
    main->Form_Load();
    // Where no workspace places it, the window manager does; the window opens whole on its screen.
    WindowPlacement::openWhole(main);
    main->show();
    main->tmrDownload->setInterval(Options().ScanInterval());
}
