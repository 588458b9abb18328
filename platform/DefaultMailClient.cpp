#include "DefaultMailClient.h"

#include <QProcess>

namespace {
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
                                         const QStringList &recipients)
{
    return {mailtoUri(subject, body, recipients)};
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

void DefaultMailClient::compose(const QString &subject, const QString &body, const QStringList &recipients)
{
    if (m_process) {
        emit failed(QStringLiteral("another message is being handed over"));
        return;
    }
    for (const QString &r : recipients) {
        const QString why = refusal(r);
        if (!why.isEmpty()) {
            emit failed(why);
            return;
        }
    }
    auto *p = new QProcess(this);
    m_process = p;
    p->setProgram(program());
    p->setArguments(arguments(subject, body, recipients));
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
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    if (p->state() == QProcess::NotRunning)
        p->deleteLater();
}
