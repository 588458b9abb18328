// A unit's answer to a command (get.spi), from its bytes to what the site core decides: the request
// server's HTTP reader, the link to the main program, the text the completion carries, and the request
// queue's handling of a command that changes the site's password. Properties: the new password is
// taken exactly when a whole answer with a body came and its HTTP status is no error; an answer that
// is refused changes nothing (the stored password stays); and the text of an accepted answer gives
// back the unit's bytes.
//
// Input: what the unit sent before it closed the connection.
#include "Ansi.h"
#include "FuzzSupport.h"
#include "HttpAnswer.h"
#include "INETThread.h"
#include "ProgramOptions.h"
#include "RequestLink.h"
#include "RequestObject.h"
#include "SiteState.h"
#include "WinTimer.h"
#include "modLifecycle.h"
#include "modMain.h"
#include "modPoll.h"
#include "modSites.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

// The site's request object: it takes one call at a time, and the target completes it.
class AnsweredRequestObject : public RequestObject
{
public:
    using RequestObject::RequestObject;
    bool HTTPReq_DOWNLOAD(const QString &h, qint32 p, const QString &f, qint32) override
    {
        return take(false, h, p, f, {});
    }
    bool HTTPReq_GET(const QString &h, qint32 p, const QString &f, const QString &r, qint32) override
    {
        return take(true, h, p, f, r);
    }
    void complete(const QString &answer, int status)
    {
        busy = false;
        setHttpStatus(status);
        if (command)
            emit RequestComplete(host, port, file, request, answer);
        else
            emit DownloadComplete(host, port, file, answer);
    }
    bool busy = false;
    bool command = false;
    QString host, file, request;
    qint32 port = 0;

private:
    bool take(bool isCommand, const QString &h, qint32 p, const QString &f, const QString &r)
    {
        if (busy)
            return false;
        busy = true;
        command = isCommand;
        host = h;
        port = p;
        file = f;
        request = r;
        return true;
    }
};

AnsweredRequestObject *g_object = nullptr;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        static QTemporaryDir dir;
        Options().setAppTitle(MakeAppTitle());
        Options().setSettingsFile(dir.filePath(QStringLiteral("Settings.ini")));
        Options().setDataFolder(dir.filePath(QStringLiteral("data")));
        QDir().mkpath(Options().DataFolder());
        SetRequestObjectFactory([](QObject *parent) { return g_object = new AnsweredRequestObject(parent); });
        InstallSiteLifecycle();
        PollTimer()->setInterval(0);
        return true;
    }();
    Q_UNUSED(ready);
    const QByteArray bytes = fuzzBytes(data, size);

    // A site whose password change is on its way to the unit. The previous input's site, let go
    // when the table was discarded, is deleted here: a fuzz run has no event loop that would.
    ProgramSiteTable().discardSites();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProgramSiteTable().resetSites();
    CreateLocation(QStringLiteral("unit"), QStringLiteral("80"), QStringLiteral("oldpw"));
    const QString key = QStringLiteral("unit:80");
    INETThread *queue = MeterAt(Host2Index(key))->QueObj();
    AnsweredRequestObject *object = g_object;
    const QString command = QStringLiteral("newdata_sp=newpw&cmd2_sp=u");
    queue->SetPasswordPending(command, QStringLiteral("newpw"));
    queue->AddQue(QStringLiteral("GET"), key, QStringLiteral("get.spi"), command, 5000, QString());
    for (int i = 0; i < 10; ++i) {
        queue->tmrQueProc_Timer();
        FUZZ_CHECK(object->busy, QStringLiteral("the queue sent nothing"));
        if (object->request.endsWith(command))
            break;
        object->complete(QStringLiteral("OK"), 200); // what was queued before it (the log-in)
    }
    FUZZ_CHECK(object->request.endsWith(command), object->request);

    // The request server reads the answer and hands its status and body over the link.
    HttpAnswer answer;
    answer.feed(bytes);
    answer.close();
    RequestLink::Message sent;
    sent.kind = RequestLink::Kind::Complete;
    sent.body = answer.body();
    sent.status = answer.status();
    QByteArray link = RequestLink::frame(sent);
    RequestLink::Message received;
    FUZZ_CHECK(RequestLink::takeMessage(link, received) == RequestLink::Take::Message && link.isEmpty(),
               QStringLiteral("the link lost the completion"));
    const QString text = Ansi::toUnicode(received.body);
    object->complete(text, received.status);

    const bool accepted =
        answer.result() == HttpAnswer::Result::Complete && !received.body.isEmpty() && received.status < 400;
    SiteState *site = MeterAt(Host2Index(key));
    FUZZ_CHECK(site, QStringLiteral("the site is gone"));
    FUZZ_CHECK(site->accPW() == (accepted ? QStringLiteral("newpw") : QStringLiteral("oldpw")),
               QStringLiteral("status %1, %2 body bytes: password %3")
                   .arg(received.status)
                   .arg(received.body.size())
                   .arg(site->accPW()));
    FUZZ_CHECK(queue->PendingSitePassword().isEmpty(), QStringLiteral("the change is still pending"));
    if (accepted)
        FUZZ_CHECK(Ansi::fromUnicode(text) == received.body, fuzzShown(received.body));
    return 0;
}
