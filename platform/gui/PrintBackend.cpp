// The desktop printer: a QTextDocument printed with QPrinter on the default printer. The printer is
// chosen on the UI thread; the document is laid out and printed on a thread of its own, so that a
// long log never stops the program.
#include "GuiServices.h"
#include "Print.h"

#include <QCoreApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <QThreadPool>

#include <memory>

namespace {
QString &pdfOutput()
{
    static QString path;
    return path;
}

// The threads of the print jobs. The program waits for a job still running when it ends, before the
// windowing system goes away under it.
QThreadPool &printThreads()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool(QCoreApplication::instance());
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, p,
                         [p] { p->waitForDone(); });
        return p;
    }();
    return *pool;
}

// Lays the text out and prints it; runs on a job's own thread.
Print::Result printOn(QPrinter &printer, const QString &text, bool html, const QString &target)
{
    QTextDocument doc;
    if (html)
        doc.setHtml(text);
    else
        doc.setPlainText(text);
    doc.print(&printer);
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
        return {false, QStringLiteral("the print job could not be sent to ") + target};
    return {true, QString()};
}

} // namespace

namespace Print {

void startPrintWithPrinter(const QString &text, bool html, const QString &title, Done finished)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    if (!pdfOutput().isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfOutput());
    } else {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            finished({false, QStringLiteral("no default printer is set up")});
            return;
        }
        printer->setPrinterName(info.printerName());
        printer->setOutputFormat(QPrinter::NativeFormat);
    }
    printer->setDocName(title);
    if (!printer->isValid()) {
        finished({false, QStringLiteral("the printer ") + printer->printerName() +
                             QStringLiteral(" is not available")});
        return;
    }
    const QString target = pdfOutput().isEmpty() ? printer->printerName() : pdfOutput();
    printThreads().start([printer, text, html, target, finished] { finished(printOn(*printer, text, html, target)); });
}

void setPdfOutput(const QString &path)
{
    pdfOutput() = path;
}

} // namespace Print
