#include "DefaultMailClient.h"

#include "Background.h"
#include "PlainFile.h"

#include <QFile>
#include <QProcess>
#include <QSet>

#include <cerrno>
#include <cstring>

#include <unistd.h>

extern char **environ;

namespace {
const QString TooLong = QStringLiteral("the text is too long for the mail program's command line");

// The bytes a program's command line takes of the system's bound: each string with its NUL and
// its pointer.
qsizetype lineBytes(const QByteArray &s)
{
    return s.size() + 1 + qsizetype(sizeof(char *));
}

// The arguments, with the environment the tool inherits, fit the system's bounds on one argument
// and on the whole command line, with room for what the tool adds.
bool fitsCommandLine(const QString &program, const QStringList &arguments)
{
    qsizetype total = lineBytes(QFile::encodeName(program));
    for (const QString &a : arguments) {
        const QByteArray bytes = QFile::encodeName(a);
        if (bytes.size() > DefaultMailClient::MaxAddressBytes)
            return false;
        total += lineBytes(bytes);
    }
    for (char **e = environ; e && *e; ++e)
        total += qsizetype(std::strlen(*e)) + 1 + qsizetype(sizeof(char *));
    const long bound = ::sysconf(_SC_ARG_MAX);
    return bound <= 0 || total + DefaultMailClient::CommandLineMargin <= bound;
}

QString attachmentRefused(const QString &file, const QString &why)
{
    return QStringLiteral("the attachment '") + file +
           QStringLiteral("' cannot be handed to the mail program: ") + why;
}

// Why the file cannot be named to the tool, by its path alone; empty when it can. An absolute path
// only (never one the tool could take for an option), and none that holds a character some mail
// programs would read otherwise: xdg-email hands them the path inside quotes, in a list separated
// by commas.
QString attachmentPathRefusal(const QString &file)
{
    if (!file.startsWith(QLatin1Char('/')))
        return attachmentRefused(file, QStringLiteral("it is not an absolute path"));
    static const QString unsafe = QStringLiteral(",\"'\\");
    for (QChar c : file)
        if (c.category() == QChar::Other_Control || unsafe.contains(c))
            return attachmentRefused(
                file, QStringLiteral("its path holds a quote, a comma, a backslash or a control character"));
    return {};
}

// Why the file cannot go with a message (it is not there, not a plain file, or cannot be read);
// empty when it can. Reads the file system: run on a worker.
QString attachmentProblem(const QString &file)
{
    const PlainFile::Status found = PlainFile::status(file);
    QString why = found.error; // not a plain file, or the look failed
    if (why.isEmpty() && !found.exists)
        why = QStringLiteral("it does not exist");
    else if (why.isEmpty() && ::access(QFile::encodeName(file).constData(), R_OK) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    return why.isEmpty() ? QString() : attachmentRefused(file, why);
}

QString exitReason(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("xdg-email refused its arguments");
    case 2:
        return QStringLiteral("xdg-email did not find a file it was given");
    case 3:
        return QStringLiteral("no mail program was found");
    case 4:
        return QStringLiteral("the mail program failed");
    default:
        return QStringLiteral("xdg-email ended with code ") + QString::number(code);
    }
}

// The tools whose client went while they ran, each until it ends. They are kept on purpose: a
// process object destroyed while its program runs would stop it, and a tool that the program's end
// overtakes runs on with the mail program it opened.
QSet<QProcess *> &leftRunning()
{
    static auto *tools = new QSet<QProcess *>;
    return *tools;
}
} // namespace

DefaultMailClient::DefaultMailClient(QObject *parent, int settleInterval)
    : QObject(parent), m_settle(settleInterval)
{
    m_settleTimer.setSingleShot(true);
    connect(&m_settleTimer, &QTimer::timeout, this, [this] {
        // Still running: the mail program holds its compose window open.
        release();
        emit handedOff();
    });
}

DefaultMailClient::~DefaultMailClient()
{
    release();
}

QStringList DefaultMailClient::arguments(const QString &subject, const QString &body,
                                         const QStringList &recipients, const QString &attachFile)
{
    // Every character takes at least one byte of the address: a longer text is not encoded at all.
    qsizetype least = subject.size() + body.size();
    for (const QString &r : recipients)
        least += r.size();
    if (least > MaxAddressBytes)
        return {};
    QStringList out;
    if (!attachFile.isEmpty())
        out << QStringLiteral("--attach") << attachFile;
    out << mailtoUri(subject, body, recipients);
    return fitsCommandLine(program(), out) ? out : QStringList();
}

DefaultMailClient::Handover DefaultMailClient::handover(const QString &subject, const QString &body,
                                                        const QStringList &recipients,
                                                        const MailAttachment &attachment)
{
    Handover h;
    for (const QString &r : recipients) {
        h.refusal = refusal(r);
        if (!h.refusal.isEmpty())
            return h;
    }
    h.arguments = arguments(subject, body, recipients);
    if (!h.arguments.isEmpty())
        return h;
    if (attachment.file.isEmpty()) {
        h.refusal = TooLong;
        return h;
    }
    h.refusal = attachmentPathRefusal(attachment.file);
    if (!h.refusal.isEmpty())
        return h;
    h.arguments = arguments(subject, attachment.text, recipients, attachment.file);
    if (h.arguments.isEmpty())
        h.refusal = TooLong + QStringLiteral(", and so is the short text that goes with its attachment");
    else
        h.attachFile = attachment.file;
    return h;
}

QString DefaultMailClient::mailtoUri(const QString &subject, const QString &body,
                                     const QStringList &recipients)
{
    QByteArray to;
    for (const QString &r : recipients) {
        if (!to.isEmpty())
            to += ',';
        to += r.toUtf8().toPercentEncoding("@");
    }
    return QStringLiteral("mailto:") + QString::fromLatin1(to) + QStringLiteral("?subject=") +
           QString::fromLatin1(subject.toUtf8().toPercentEncoding()) + QStringLiteral("&body=") +
           QString::fromLatin1(body.toUtf8().toPercentEncoding());
}

QString DefaultMailClient::refusal(const QString &recipient)
{
    static const QString unsafe = QStringLiteral("?&#%=\"'\\");
    if (recipient.startsWith(QLatin1Char('-')) ||
        recipient.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return QStringLiteral("the address '") + recipient +
               QStringLiteral("' cannot be handed to the mail program");
    for (QChar c : recipient)
        if (c.isSpace() || c.category() == QChar::Other_Control || unsafe.contains(c))
            return QStringLiteral("the address '") + recipient +
                   QStringLiteral("' cannot be handed to the mail program");
    return {};
}

void DefaultMailClient::compose(const QString &subject, const QString &body, const QStringList &recipients,
                                const MailAttachment &attachment)
{
    if (isBusy()) {
        emit failed(QStringLiteral("another message is being handed over"));
        return;
    }
    const Handover h = handover(subject, body, recipients, attachment);
    if (!h.refusal.isEmpty()) {
        emit failed(h.refusal);
        return;
    }
    if (h.attachFile.isEmpty()) {
        start(h.arguments);
        return;
    }
    // The file is looked at on the queue of its folder, which may be a share that answers slowly.
    m_looking = true;
    const QString file = h.attachFile;
    const QString folder = file.left(file.lastIndexOf(QLatin1Char('/')) + 1);
    const bool looking = Background::run<QString>(
        this, QStringLiteral("e-mail attachments in ") + folder, [file] { return attachmentProblem(file); },
        [this, arguments = h.arguments](const QString &problem) {
            m_looking = false;
            if (problem.isEmpty())
                start(arguments);
            else
                emit failed(problem);
        });
    if (!looking) {
        m_looking = false;
        emit failed(QStringLiteral("the program is ending"));
    }
}

void DefaultMailClient::start(const QStringList &arguments)
{
    auto *p = new QProcess(this);
    m_process = p;
    p->setProgram(program());
    p->setArguments(arguments);
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError e) {
        if (p != m_process || e != QProcess::FailedToStart)
            return;
        done(false, program() + QStringLiteral(" could not be started: ") + p->errorString());
    });
    connect(p, &QProcess::finished, this, [this, p](int code, QProcess::ExitStatus status) {
        if (p != m_process)
            return;
        if (status != QProcess::NormalExit)
            done(false, program() + QStringLiteral(" stopped unexpectedly"));
        else
            done(code == 0, code == 0 ? QString() : exitReason(code));
    });
    p->start();
    if (m_process == p && p->state() != QProcess::NotRunning)
        m_settleTimer.start(m_settle);
}

void DefaultMailClient::done(bool ok, const QString &reason)
{
    m_settleTimer.stop();
    if (m_process) {
        m_process->deleteLater();
        m_process = nullptr;
    }
    if (ok)
        emit handedOff();
    else
        emit failed(reason);
}

void DefaultMailClient::release()
{
    m_settleTimer.stop();
    QProcess *p = m_process;
    m_process = nullptr;
    if (!p)
        return;
    // Let the tool (and the mail program it may wait for) run on: the process object lives until
    // the tool ends.
    p->disconnect(this);
    p->setParent(nullptr);
    if (p->state() == QProcess::NotRunning) {
        p->deleteLater();
        return;
    }
    leftRunning().insert(p);
    QObject::connect(p, &QProcess::finished, p, [p] {
        leftRunning().remove(p);
        p->deleteLater();
    });
}
