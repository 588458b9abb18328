// Small system services: the beep, opening a file or web page with the desktop's handler, file
// times, and message boxes that tests can answer.
#pragma once
#include <QDateTime>
#include <QMessageBox>
#include <QString>
#include <functional>

namespace SystemServices {
void beep();
// Opens a file, folder or URL with the desktop's handler; false when nothing took it.
bool shellOpen(const QString &pathOrUrl);
// Last-write time of a file in local time; invalid when the file cannot be read.
QDateTime fileModified(const QString &path);
} // namespace SystemServices

namespace MsgBox {
using Handler = std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString &title,
                                                          const QString &text, QMessageBox::StandardButtons)>;
// Shows a modal message box and returns the button pressed. A handler installed by a test answers
// instead of a real box.
QMessageBox::StandardButton show(QMessageBox::Icon icon, const QString &title, const QString &text,
                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok);
void setHandler(Handler handler);
} // namespace MsgBox
