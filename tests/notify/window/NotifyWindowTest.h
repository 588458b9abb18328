// Shared by the tests of the notification windows: a main with a QApplication on the offscreen
// platform and a private home, and a mail client that records what it is handed.
#pragma once
#include "../../core/CoreTestSupport.h"
#include "MailClient.h"
#include "TestTime.h"

#include <QApplication>
#include <QTimer>

#define QARN_WINDOW_TEST_MAIN(TestClass)                                                                     \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        setUpTestHome();                                                                                     \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                             \
        QApplication app(argc, argv);                                                                        \
        InstallSiteLifecycle();                                                                              \
        TestClass tc;                                                                                        \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

// A mail client that keeps the arguments of every message handed to it and queues nothing.
class RecordingMailer : public MailSender
{
public:
    struct Message
    {
        QStringList args; // ID, server, port, sender name, sender e-mail, recipient, subject, body,
                          // authentication, default mail client ("1"/"0"), content type
    };
    bool DoSendMessage(const QString &ID, const QString &sServer, qint16 iPort, const QString &sSenderName,
                       const QString &sSenderEmail, const QString &sRecipientEmail, const QString &sSubject,
                       const QString &sBody, const QString &Authentication, bool UseOutlook,
                       const QString &sContentType, const MailOrigin & = {},
                       const MailAttachment & = {}) override
    {
        messages.append(
            {{ID, sServer, QString::number(iPort), sSenderName, sSenderEmail, sRecipientEmail, sSubject,
              sBody, Authentication, UseOutlook ? QStringLiteral("1") : QStringLiteral("0"), sContentType}});
        return true;
    }
    QList<Message> messages;
};

// Presses the keys in the pop-up menu that opens next (a sub-menu once it has opened), one after
// the other; call it just before the action that opens the menu.
inline void pressInMenu(const QList<Qt::Key> &keys)
{
    QTimer::singleShot(0, [keys] {
        for (const Qt::Key key : keys) {
            QWidget *popup = nullptr;
            if (!QTest::qWaitFor([&popup] { return (popup = QApplication::activePopupWidget()) != nullptr; },
                                 QarnTest::scaled(5000)))
                return;
            QTest::keyClick(popup, key);
            QTest::qWait(20);
        }
    });
}
