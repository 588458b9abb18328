// Hands a message to the desktop's default mail client through xdg-email, which opens it in the
// user's mail program, where the operator sends it. The whole message goes to the tool as one
// mailto: address built here, every character that is not plain (reserved characters, "%", "\",
// line ends, non-ASCII) percent-encoded as UTF-8: the tool passes its own --subject and --body
// texts through the shell's echo, which cuts a body at "\c" and doubles CR before LF, and refuses
// an empty subject; a mailto: address it hands on as it is. Never through a shell of ours.
//
// The address is one argument of the tool's command line, which the system holds to a length
// (MaxAddressBytes): a text that does not fit goes as a file attached to the message ("--attach"),
// with a short text in its place, when the caller gives both; otherwise the message is refused
// before anything starts. The file is looked at on a worker (its folder may answer slowly) before
// the tool starts.
//
// Whether the hand-off worked is known only once the tool has ended or has kept running for a
// while (some mail programs keep it running while their compose window is open); exactly one of
// handedOff() and failed() follows each compose().
#pragma once
#include "MailAttachment.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

class DefaultMailClient : public QObject
{
    Q_OBJECT
public:
    // How long a tool that is still running is waited for before the hand-off counts as made.
    static constexpr int DefaultSettleInterval = 5000;
    // The longest mailto: address handed to the tool, in bytes. The system takes one argument of at
    // most 131072 bytes, its closing NUL included (MAX_ARG_STRLEN), and xdg-email hands the address
    // on to the mail program as one argument of its own, with the attachment's path added to it
    // percent-encoded (up to three times the path's length): half of that bound leaves room for it.
    static constexpr qsizetype MaxAddressBytes = 65536;
    // What the command line (every argument and the environment) leaves free below the system's
    // bound on it (sysconf(_SC_ARG_MAX)), for what xdg-email adds on its way to the mail program.
    static constexpr qsizetype CommandLineMargin = 65536;

    explicit DefaultMailClient(QObject *parent = nullptr, int settleInterval = DefaultSettleInterval);
    ~DefaultMailClient() override;

    // Starts one hand-off of the message, as handover() says it goes.
    void compose(const QString &subject, const QString &body, const QStringList &recipients,
                 const MailAttachment &attachment = {});
    // A hand-off is under way: its attachment is being looked at, or the tool runs.
    bool isBusy() const { return m_looking || m_process; }
    // The tool runs (and has not yet run for the settle interval).
    bool isRunning() const { return m_process != nullptr; }

    // How a message goes to the tool: its arguments, and the file attached in place of the whole
    // text (empty: the whole text goes); or why it cannot go, in `refusal`: a recipient that the
    // tool could take for an option or a mail link (one that begins with "-" or "mailto:", or holds
    // white space or one of ? & # % = " ' \), a text that does not fit with no file to go instead,
    // or a file that cannot be named to the tool. Whether the file is there is looked at as the
    // message is handed over.
    struct Handover
    {
        QStringList arguments;
        QString attachFile;
        QString refusal;
    };
    static Handover handover(const QString &subject, const QString &body, const QStringList &recipients,
                             const MailAttachment &attachment);

    // The tool's name, looked up in PATH.
    static QString program() { return QStringLiteral("xdg-email"); }
    // The arguments for one message: "--attach" and the file when one goes, then its mailto:
    // address. Empty when they do not fit the tool's command line.
    static QStringList arguments(const QString &subject, const QString &body, const QStringList &recipients,
                                 const QString &attachFile = QString());
    // "mailto:", the recipients joined by ",", "?subject=" and the subject, "&body=" and the body,
    // each percent-encoded (only letters, digits, "-", ".", "_", "~" and, in an address, "@" stay).
    static QString mailtoUri(const QString &subject, const QString &body, const QStringList &recipients);
    // Why a recipient cannot be handed over; empty when it can.
    static QString refusal(const QString &recipient);

signals:
    void handedOff();
    void failed(const QString &reason);

private:
    void start(const QStringList &arguments);
    void done(bool ok, const QString &reason);
    void release();

    int m_settle;
    bool m_looking = false;
    QPointer<QProcess> m_process;
    QTimer m_settleTimer;
};
