// The mail client made at the program's start has the TLS library loaded on a thread of its own:
// it is loaded while the UI thread only runs its event loop, so the first alarm e-mail's connection
// finds it ready instead of loading it on the UI thread. Its own process: nothing else in it loads
// the library first.
#include "SMTPMailer.h"
#include "TestTime.h"

#include <QFile>
#include <QTest>

namespace {
// A TLS plugin of Qt is mapped into this process.
bool tlsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/tls/");
}
} // namespace

class tst_MailClientStart : public QObject
{
    Q_OBJECT
private slots:
    void tlsIsLoadedAside()
    {
        QVERIFY(!tlsLoaded());
        SMTPMailer mailer;
        QTRY_VERIFY_WITH_TIMEOUT(tlsLoaded(), QarnTest::scaled(10000));
    }
};

QTEST_GUILESS_MAIN(tst_MailClientStart)
#include "tst_mailclientstart.moc"
