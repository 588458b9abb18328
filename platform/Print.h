// Printing of documents on the desktop's default printer, in the program's own process and
// without a dialog. The caller learns whether the document was printed and, when not, why. The
// printer itself is reached through the windowing layer (platform/gui), which the program installs;
// without it nothing can be printed and the result says so.
#pragma once
#include <QString>

#include <functional>

namespace Print {

struct Result
{
    bool printed = false;
    QString error; // why the document was not printed; empty when it was
};

// Prints the text as one print job on the default printer: as an HTML document when html is
// set, otherwise as plain text. title names the job.
Result printDocument(const QString &text, bool html, const QString &title);

using Handler = std::function<Result(const QString &text, bool html, const QString &title)>;
// The printer of the windowing layer.
void setPrinter(Handler printer);
// Test hook: a handler, when set, takes every job instead of the printer.
void setHandler(Handler handler);

} // namespace Print
