#include "SystemServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace SystemServices {

void beep() { QApplication::beep(); }

bool shellOpen(const QString &pathOrUrl)
{
    const QUrl url = pathOrUrl.contains(QStringLiteral("://")) ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
    return QDesktopServices::openUrl(url);
}

QDateTime fileModified(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return {};
    return info.lastModified().toLocalTime();
}

} // namespace SystemServices

namespace {
MsgBox::Handler &handler()
{
    static MsgBox::Handler h;
    return h;
}
} // namespace

namespace MsgBox {

QMessageBox::StandardButton show(QMessageBox::Icon icon, const QString &title, const QString &text,
                                 QMessageBox::StandardButtons buttons)
{
    if (handler())
        return handler()(icon, title, text, buttons);
    QMessageBox box(icon, title, text, buttons);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void setHandler(Handler h) { handler() = std::move(h); }

} // namespace MsgBox
