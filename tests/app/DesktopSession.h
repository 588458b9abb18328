// A desktop of its own for a test that runs the whole program as an operator does: a virtual X
// server (Xvfb) on a free display with a window manager (openbox) that frames the windows, and the
// X tools that find a window, read where its frame stands, type keys and close a window through the
// window manager. Every wait has a deadline; nothing sleeps for a fixed time.
#pragma once
#include "TestTime.h"

#include <QDeadlineTimer>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

#include <optional>

class DesktopSession
{
public:
    static constexpr int ScreenWidth = 1280;
    static constexpr int ScreenHeight = 1024;

    ~DesktopSession() { stop(); }

    // The programs the session needs that are not installed (scripts/deps.sh installs them).
    static QStringList missingTools()
    {
        QStringList missing;
        for (const char *tool : {"Xvfb", "openbox", "wmctrl", "xdotool", "xwininfo", "xprop"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                missing << QLatin1String(tool);
        return missing;
    }

    // Why a test cannot have its desktop: the tools not installed; empty when all are.
    static QString missingToolsText()
    {
        const QStringList missing = missingTools();
        return missing.isEmpty() ? QString()
                                 : QStringLiteral("not installed (scripts/deps.sh installs them): ") +
                                       missing.join(QLatin1Char(' '));
    }

    // Starts the X server on a display it picks itself, with one screen of the size given, then the
    // window manager; true once the window manager is running.
    bool start(const QString &home, const QSize &screen = QSize(ScreenWidth, ScreenHeight))
    {
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"),
                               QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        m_server.start();
        if (!m_server.waitForStarted())
            return false;
        QDeadlineTimer deadline(QarnTest::scaled(20000));
        QByteArray out;
        while (!out.contains('\n') && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
            m_server.waitForReadyRead(QarnTest::scaled(200));
            out += m_server.readAllStandardOutput();
        }
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (!ok)
            return false;
        m_display = QStringLiteral(":%1").arg(number);

        // The window manager reads its settings from a home of the test, never the user's own.
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
        m_manager.setProcessEnvironment(env);
        m_manager.start(QStringLiteral("openbox"), {});
        if (!m_manager.waitForStarted())
            return false;
        while (!deadline.hasExpired()) {
            if (run(QStringLiteral("wmctrl"), {QStringLiteral("-m")})
                    .value_or(QByteArray())
                    .contains("Openbox"))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    void stop()
    {
        for (QProcess *p : {&m_manager, &m_server}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(QarnTest::scaled(5000))) {
                p->kill();
                p->waitForFinished(QarnTest::scaled(5000));
            }
        }
    }

    QString display() const { return m_display; }

    // Sets the X resources of the desktop on the root window, as xrdb does (lines such as
    // "Xft.dpi:\t192"); a program started afterwards reads them.
    bool setResources(const QString &lines) const
    {
        return run(QStringLiteral("xprop"),
                   {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("RESOURCE_MANAGER"),
                    QStringLiteral("8s"), QStringLiteral("-set"), QStringLiteral("RESOURCE_MANAGER"), lines})
            .has_value();
    }

    // Strikes panels off the desktop as a task bar does: the window manager's work area (the room
    // the screen leaves for windows, on every virtual desktop) becomes `room`. A program started
    // afterwards finds it as its screen's available geometry. The window manager publishes its own
    // work area once while it starts, after it says it runs: that is waited for first, so that it
    // does not overwrite this one.
    bool setWorkArea(const QRect &room) const
    {
        const auto workArea = [this] {
            return QString::fromLatin1(
                run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")})
                    .value_or(QByteArray()));
        };
        const QRegularExpression numbers(QStringLiteral("=\\s*([-\\d, ]+)$"));
        QDeadlineTimer deadline(QarnTest::scaled(10000));
        QRegularExpressionMatch published;
        while (!(published = numbers.match(workArea().trimmed())).hasMatch() && !deadline.hasExpired())
            QTest::qWait(50);
        // One rectangle for each virtual desktop.
        const int desktops = qMax(1, int(published.captured(1).split(QLatin1Char(',')).size() / 4));
        const QString one =
            QStringLiteral("%1, %2, %3, %4").arg(room.x()).arg(room.y()).arg(room.width()).arg(room.height());
        const QString all = QStringList(desktops, one).join(QStringLiteral(", "));
        return run(QStringLiteral("xprop"),
                   {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("_NET_WORKAREA"),
                    QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_WORKAREA"), all}) &&
               numbers.match(workArea().trimmed()).captured(1) == all;
    }

    // The environment of a program shown on this desktop (the X platform, not the offscreen one).
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // Runs one of the X tools on this desktop and returns what it wrote; none when it failed.
    std::optional<QByteArray> run(const QString &tool, const QStringList &args) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(tool, args);
        if (!p.waitForFinished(QarnTest::scaled(10000))) {
            p.kill();
            p.waitForFinished();
            return std::nullopt;
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return std::nullopt;
        return p.readAllStandardOutput();
    }

    // The shown window whose title matches the pattern, waited for up to the deadline; 0 when
    // there is none by then.
    quint64 waitForWindow(const QString &titlePattern, int timeoutMs = 20000) const
    {
        QDeadlineTimer deadline(QarnTest::scaled(timeoutMs));
        do {
            const QList<QByteArray> ids =
                run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--name"), titlePattern})
                    .value_or(QByteArray())
                    .split('\n');
            for (const QByteArray &id : ids)
                if (const quint64 window = id.trimmed().toULongLong())
                    return window;
            QTest::qWait(50);
        } while (!deadline.hasExpired());
        return 0;
    }

    // Where the window's frame stands on the screen: its client area as the X server reports it,
    // grown by the frame extents the window manager put on it. None while the window manager has
    // not framed the window.
    std::optional<QRect> frameOf(quint64 window) const
    {
        const QString id = QString::number(window);
        const QString info = QString::fromLocal8Bit(
            run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).value_or(QByteArray()));
        const auto number = [&info](const char *label) -> std::optional<int> {
            const QRegularExpression re(QLatin1String(label) + QStringLiteral(":\\s*(-?\\d+)"));
            const QRegularExpressionMatch m = re.match(info);
            return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
        };
        const auto x = number("Absolute upper-left X"), y = number("Absolute upper-left Y");
        const auto w = number("Width"), h = number("Height");
        if (!x || !y || !w || !h || !info.contains(QLatin1String("IsViewable")))
            return std::nullopt;
        const QString extents = QString::fromLocal8Bit(
            run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")})
                .value_or(QByteArray()));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")).match(extents);
        if (!m.hasMatch())
            return std::nullopt;
        const int left = m.captured(1).toInt(), right = m.captured(2).toInt();
        const int top = m.captured(3).toInt(), bottom = m.captured(4).toInt();
        return QRect(*x - left, *y - top, *w + left + right, *h + top + bottom);
    }

    // Waits until the window's frame stands as expected; returns where it stands at the end.
    std::optional<QRect> waitForFrame(quint64 window, const QRect &expected, int timeoutMs = 10000) const
    {
        QDeadlineTimer deadline(QarnTest::scaled(timeoutMs));
        std::optional<QRect> frame;
        do {
            frame = frameOf(window);
            if (frame == expected)
                break;
            QTest::qWait(50);
        } while (!deadline.hasExpired());
        return frame;
    }

    // Moves and sizes the window as the operator's dragging does (through the window manager), and
    // returns where its frame stands once it has moved and stays.
    std::optional<QRect> moveTo(quint64 window, const QRect &place, int timeoutMs = 10000) const
    {
        const std::optional<QRect> before = frameOf(window);
        const QString where = QStringLiteral("0,%1,%2,%3,%4")
                                  .arg(place.x())
                                  .arg(place.y())
                                  .arg(place.width())
                                  .arg(place.height());
        if (!run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"),
                                            QString::number(window), QStringLiteral("-e"), where}))
            return std::nullopt;
        QDeadlineTimer deadline(QarnTest::scaled(timeoutMs));
        std::optional<QRect> last;
        while (!deadline.hasExpired()) {
            const std::optional<QRect> now = frameOf(window);
            if (now && now != before && now == last)
                return now;
            last = now;
            QTest::qWait(100);
        }
        return std::nullopt;
    }

    // Makes the window the active one and types the keys into it, one after another.
    bool typeInto(quint64 window, const QStringList &keys) const
    {
        const QString id = QString::number(window);
        if (!run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}))
            return false;
        for (const QString &key : keys)
            if (!run(QStringLiteral("xdotool"), {QStringLiteral("key"), key}))
                return false;
        return true;
    }

    // Clicks the first mouse button at a point of the window's inside, and leaves the pointer at
    // `then` on the screen.
    bool click(quint64 window, const QPoint &at, const QPoint &then) const
    {
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                    QString::number(window), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("mousemove"),
                    QStringLiteral("--sync"), QString::number(then.x()), QString::number(then.y())})
            .has_value();
    }

    // Closes the window as its close box does: the window manager asks the program to close it.
    bool close(quint64 window) const
    {
        return run(QStringLiteral("wmctrl"),
                   {QStringLiteral("-i"), QStringLiteral("-c"), QString::number(window)})
            .has_value();
    }

private:
    QProcess m_server;
    QProcess m_manager;
    QString m_display;
};
