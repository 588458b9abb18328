// The program's parts and how they are wired, in one place. The program starts its headless parts
// first (the desktop services, the site monitor with its software-log cycle, the notification
// passes, the monitor windows, the windows that other subsystems make, the request server's error
// reports and the one mail client), then runs the start-up: the paths, the uninstall start, a
// second instance, the site table, the options, the workspace named on the command line and the
// main window, which it hands to the site core as the MainWindowPort. The main window is only a
// window: an alarm or a log delivery is mailed whether it exists or not.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class SMTPMailer;
class SiteTable;
class frmMain;

// What the event list says of a background queue that has waited for a thread while file
// operations that do not end (in the holders' queues) hold every thread.
QString WaitingForAThreadText(const QString &queue, const QStringList &holders);

class Program : public QObject
{
    Q_OBJECT
public:
    explicit Program(QObject *parent = nullptr);
    // The mail client goes with the program; the main window closes itself.
    ~Program() override;

    // Starts the headless parts; a second call changes nothing.
    void startParts();
    // Runs the start-up. True when the program goes on (the main window, or the uninstall window,
    // is open); false when it is to end at once.
    bool startUp(const QString &commandLine);

    // The site table every part works on.
    SiteTable &siteTable() const { return *m_sites; }
    // The program's mail client (object name "EmailClient"): every e-mail of the program goes out
    // through it. Null until startParts.
    SMTPMailer *mailClient() const { return m_mailClient; }
    // The main window while it is open.
    frmMain *mainWindow() const;

private:
    void openMainWindow();

    SiteTable *m_sites;
    SMTPMailer *m_mailClient = nullptr;
    QPointer<frmMain> m_mainWindow;
};
