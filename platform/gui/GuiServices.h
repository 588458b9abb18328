// The desktop side of the platform services: message boxes, the beep, opening files and web pages
// with the desktop's handlers, and the printer. The program installs them once it has its
// QApplication; the headless parts of the program then reach them through SystemServices.h and
// Print.h.
#pragma once
#include <QMessageBox>
#include <QString>

#include "Print.h"
#include "SystemServices.h"

// Installs the message box, beep, opener and printer of this desktop.
void InstallGuiServices();

namespace Print {
// Starts a job on the desktop's default printer (or into the PDF file below) and calls `finished`
// from the job's thread when it ends; what Print::printDocument reaches once the services are
// installed.
void startPrintWithPrinter(const QString &text, bool html, const QString &title, Done finished);
// Test hook of the desktop printer: with a PDF file set, jobs are written into that file instead
// of going to a printer (an empty path ends this).
void setPdfOutput(const QString &path);
} // namespace Print

namespace MsgBox {
inline QMessageBox::Icon toQt(Icon icon) { return static_cast<QMessageBox::Icon>(icon); }
inline Icon fromQt(QMessageBox::Icon icon) { return static_cast<Icon>(icon); }
} // namespace MsgBox
