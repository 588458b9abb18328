// Printing of documents on the desktop's default printer, in the program's own process and
// without a dialog. A job is laid out and printed away from the UI thread; the caller learns later,
// on the UI thread, whether the document was printed and, when not, why. The printer itself is
// reached through the windowing layer (platform/gui), which the program installs; without it nothing
// can be printed and the result says so.
#pragma once
#include <QString>

#include <functional>

class QObject;

namespace Print {

struct Result
{
    bool printed = false;
    QString error; // why the document was not printed; empty when it was
};

using Done = std::function<void(const Result &result)>;

// Starts printing the text as one print job on the default printer (as an HTML document when html
// is set, otherwise as plain text; title names the job) and returns at once. `done` runs later on
// the UI thread, never inside this call, and not at all once `context` is gone (the job itself
// still ends on its own). `ended`, when given, runs first on the thread where the job ended, also
// when the UI thread no longer takes results (the program is ending and waits for the job).
void printDocument(const QString &text, bool html, const QString &title, QObject *context, Done done,
                   Done ended = {});

// A printer: starts a job and calls `finished` once with its result, from any thread.
using Printer = std::function<void(const QString &text, bool html, const QString &title, Done finished)>;
// The printer of the windowing layer.
void setPrinter(Printer printer);

// Test hook: a handler, when set, takes every job instead of the printer (on the calling thread);
// its result is delivered as a printer's would be.
using Handler = std::function<Result(const QString &text, bool html, const QString &title)>;
void setHandler(Handler handler);

} // namespace Print
