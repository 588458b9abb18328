// Hands a message to the desktop's default mail client through xdg-email, which opens it in the
// user's mail program, where the operator sends it. The whole message goes to the tool as one
// mailto: address built here, every character that is not plain (reserved characters, "%", "\",
// line ends, non-ASCII) percent-encoded as UTF-8: the tool passes its own --subject and --body
// texts through the shell's echo, which cuts a body at "\c" and doubles CR before LF, and refuses
// an empty subject; a mailto: address it hands on as it is. Never through a shell of ours.
// Whether the hand-off worked is known only once
// the tool has ended or has kept running for a while (some mail programs keep it running while
// their compose window is open); exactly one of handedOff() and failed() follows each compose().
#pragma once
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

    explicit DefaultMailClient(QObject *parent = nullptr, int settleInterval = DefaultSettleInterval);
    ~DefaultMailClient() override;

    // Starts one hand-off. A recipient that the tool could take for an option or a mail link (one
    // that begins with "-" or "mailto:", or holds white space or one of ? & # % = " ' \) is refused
    // before anything starts.
    void compose(const QString &subject, const QString &body, const QStringList &recipients);
    bool isRunning() const { return m_process != nullptr; }

    // The tool's name, looked up in PATH.
    static QString program() { return QStringLiteral("xdg-email"); }
    // The arguments for one message: its mailto: address alone.
    static QStringList arguments(const QString &subject, const QString &body, const QStringList &recipients);
    // "mailto:", the recipients joined by ",", "?subject=" and the subject, "&body=" and the body,
    // each percent-encoded (only letters, digits, "-", ".", "_", "~" and, in an address, "@" stay).
    static QString mailtoUri(const QString &subject, const QString &body, const QStringList &recipients);
    // Why a recipient cannot be handed over; empty when it can.
    static QString refusal(const QString &recipient);

signals:
    void handedOff();
    void failed(const QString &reason);

private:
    void done(bool ok, const QString &reason);
    void release();

    int m_settle;
    QPointer<QProcess> m_process;
    QTimer m_settleTimer;
};
