// The request server's end of the link to the main program: reads the main program's messages from
// stdin, keeps one clsMain per object number, each on a thread of its own, and writes every
// completion to stdout. The server's work ends when stdin closes.
#pragma once
#include <QByteArray>
#include <QHash>
#include <QObject>

class QSocketNotifier;
class clsMain;

class RequestServer : public QObject
{
    Q_OBJECT
public:
    // Thread stack size of the request objects: their work needs little, and a thousand objects
    // must fit in little memory.
    static constexpr uint StackSize = 256 * 1024;

    explicit RequestServer(int inputFd, int outputFd, QObject *parent = nullptr);
    ~RequestServer() override;

signals:
    // stdin has closed or carried something that is not a message.
    void inputClosed();

private:
    void readInput();
    void create(quint32 id);
    void release(quint32 id);

    int m_in;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_buffer;
    QHash<quint32, clsMain *> m_objects;
};
