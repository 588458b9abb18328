// The request server's end of the link to the main program: reads the main program's messages from
// stdin, keeps one clsMain per object number and writes every completion to stdout.
//
// The objects live on a small fixed pool of threads, each running many objects on its event loop;
// a new object goes to the thread that holds the fewest. An object's exchange never waits on its
// thread, so the objects of one thread keep their own order and timing. Completions are written
// from the server's main thread, so a main program slow to read holds up no object.
//
// Messages go to a thread's ObjectHost and completions come back through mailboxes (Mailbox.h):
// whatever crosses between the threads crosses under a lock of their own.
#pragma once
#include "Mailbox.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

class QSocketNotifier;
class QThread;
class ObjectHost;

class RequestServer : public QObject
{
    Q_OBJECT
public:
    // Thread stack size of the pool: the objects' work needs little.
    static constexpr uint StackSize = 256 * 1024;
    // One thread per core, at least two.
    static int poolSize();
    // How often free memory is given back while exchanges end.
    static constexpr int TrimInterval = 10000;

    explicit RequestServer(int inputFd, int outputFd, QObject *parent = nullptr);
    ~RequestServer() override;

signals:
    // stdin has closed or carried something that is not a message.
    void inputClosed();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct Completion
    {
        quint32 id = 0;
        quint32 seq = 0;
        QByteArray body;
        qint32 status = 0;
    };

    void readInput();
    void create(quint32 id);
    void release(quint32 id);
    void startPool();
    // Writes one completion (on the server's main thread).
    void writeCompletion(quint32 id, quint32 seq, const QByteArray &body, qint32 status);
    // Hands a completion from an object's thread to the main thread.
    void postCompletion(quint32 id, quint32 seq, const QByteArray &body, qint32 status);
    // Writes the completions handed over so far.
    Q_INVOKABLE void writeCompletions();

    // Gives the memory that bursts of exchanges left free back to the system, now and then.
    void trimMemory();

    int m_in;
    int m_out;
    int m_trimTimer = 0;
    bool m_exchangesEnded = false;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_buffer;
    QHash<quint32, int> m_objects; // the pool thread of each object
    QList<QThread *> m_pool;
    QList<ObjectHost *> m_hosts; // one per pool thread, living on it
    QList<int> m_load;           // objects per pool thread
    Mailbox<Completion> m_completions;
};
