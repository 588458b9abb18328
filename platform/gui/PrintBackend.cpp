// The desktop printer: a QTextDocument printed with QPrinter on the default printer.
#include "GuiServices.h"
#include "Print.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

namespace {
QString &pdfOutput()
{
    static QString path;
    return path;
}

} // namespace

namespace Print {

Result printWithPrinter(const QString &text, bool html, const QString &title)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!pdfOutput().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfOutput());
    } else {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            return {false, QStringLiteral("no default printer is set up")};
        printer.setPrinterName(info.printerName());
        printer.setOutputFormat(QPrinter::NativeFormat);
    }
    printer.setDocName(title);
    if (!printer.isValid())
        return {false,
                QStringLiteral("the printer ") + printer.printerName() + QStringLiteral(" is not available")};

    QTextDocument doc;
    if (html)
        doc.setHtml(text);
    else
        doc.setPlainText(text);
    doc.print(&printer);
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        const QString target = pdfOutput().isEmpty() ? printer.printerName() : pdfOutput();
        return {false, QStringLiteral("the print job could not be sent to ") + target};
    }
    return {true, QString()};
}

void setPdfOutput(const QString &path)
{
    pdfOutput() = path;
}

} // namespace Print
