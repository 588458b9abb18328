// Every report a mail client raised, as "ID|code|text", for the tests that drive the mail client
// against the real SMTP server; and whether the client has nothing more to do.
#pragma once
#include "SMTPMailer.h"
#include "WinTimer.h"

#include <QStringList>

struct Reports
{
    QStringList lines;
    void listen(MailSender *m)
    {
        QObject::connect(m, &MailSender::Feedback, m,
                         [this](const QString &id, const QString &msg, qint16 code) {
                             lines << id + QLatin1Char('|') + QString::number(code) + QLatin1Char('|') + msg;
                         });
    }
    // Connections made so far.
    int connections() const { return int(lines.filter(QStringLiteral("|0|Connecting...")).size()); }
};

inline bool idle(const SMTPMailer &m)
{
    return m.queueLength() == 0 && !m.isBusy() && !m.tmrQue->isRunning();
}
