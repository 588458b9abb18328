// Printing of documents on the desktop's default printer, in the program's own process and
// without a dialog. The caller learns whether the document was printed and, when not, why.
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

// Test hooks. With a PDF file set, jobs are written into that file instead of going to a printer
// (an empty path ends this). A handler, when set, takes every job instead of any output.
void setPdfOutput(const QString &path);
using Handler = std::function<Result(const QString &text, bool html, const QString &title)>;
void setHandler(Handler handler);

} // namespace Print
