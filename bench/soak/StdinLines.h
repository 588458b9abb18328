// The soak's children take their orders as text lines on standard input: each whole line goes to
// `line` on the event loop, and `closed` runs once when the input ends (the driver has gone).
#pragma once
#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

#include <functional>

#include <unistd.h>

class StdinLines : public QObject
{
public:
    StdinLines(std::function<void(const QByteArray &)> line, std::function<void()> closed)
        : m_notifier(STDIN_FILENO, QSocketNotifier::Read), m_line(std::move(line)),
          m_closed(std::move(closed))
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { readMore(); });
    }

private:
    void readMore()
    {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            m_notifier.setEnabled(false);
            m_closed();
            return;
        }
        m_buffer.append(chunk, n);
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray one = m_buffer.left(end).trimmed();
            m_buffer.remove(0, end + 1);
            if (!one.isEmpty())
                m_line(one);
        }
    }

    QSocketNotifier m_notifier;
    std::function<void(const QByteArray &)> m_line;
    std::function<void()> m_closed;
    QByteArray m_buffer;
};
