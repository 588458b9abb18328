#include "GuiServices.h"

#include "Print.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

void InstallGuiServices()
{
    SystemServices::setBeepHandler([] { QApplication::beep(); });
    SystemServices::setShellOpenHandler([](const QString &pathOrUrl) {
        const QUrl url =
            pathOrUrl.contains(QStringLiteral("://")) ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
        return QDesktopServices::openUrl(url);
    });
    MsgBox::setPresenter([](MsgBox::Icon icon, const QString &title, const QString &text,
                            MsgBox::StandardButtons buttons) {
        QMessageBox box(MsgBox::toQt(icon), title, text, QMessageBox::StandardButtons(buttons));
        return static_cast<MsgBox::StandardButton>(box.exec());
    });
    Print::setPrinter(&Print::startPrintWithPrinter);
}
