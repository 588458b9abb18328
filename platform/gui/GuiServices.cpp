/*
 * Installs the desktop handlers behind SystemServices, MsgBox and Print: the beep, opening a path
 * or URL with the desktop's handler, a modal message box with the caller's captions, and the
 * threaded printer.
 */
#include "GuiServices.h"

#include "Print.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

void InstallGuiServices()
{
    SystemServices::setBeepHandler([] { QApplication::beep(); });
    SystemServices::setShellOpenHandler([](const QString &pathOrUrl) {
        // Text containing "://" opens as a URL; anything else opens as a local file path.
        const QUrl url =
            pathOrUrl.contains(QStringLiteral("://")) ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
        return QDesktopServices::openUrl(url);
    });
    MsgBox::setPresenter([](MsgBox::Icon icon, const QString &title, const QString &text,
                            MsgBox::StandardButtons buttons, const MsgBox::Captions &captions) {
        QMessageBox box(MsgBox::toQt(icon), title, text, QMessageBox::StandardButtons(buttons));
        for (const MsgBox::Caption &c : captions)
            if (QAbstractButton *b = box.button(QMessageBox::StandardButton(c.button)))
                b->setText(c.text);
        // A box of the caller's own answers: Enter and Escape take the safest of them.
        if (!captions.isEmpty()) {
            // Cancel when the box has it, otherwise No, so a Yes/No box gets No; if that button is
            // absent, the box keeps its own defaults.
            const auto safest =
                QMessageBox::StandardButton((buttons & MsgBox::Cancel) ? MsgBox::Cancel : MsgBox::No);
            if (auto *b = qobject_cast<QPushButton *>(box.button(safest))) {
                box.setDefaultButton(b);
                box.setEscapeButton(b);
            }
        }
        return static_cast<MsgBox::StandardButton>(box.exec());
    });
    Print::setPrinter(&Print::startPrintWithPrinter);
}
