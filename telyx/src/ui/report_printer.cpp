#include "ui/report_printer.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

namespace telyx::ui {

namespace {

constexpr int kTwipsPerInch = 1440;

int twipsToPixels(int twips, int dpi) { return int(int64_t(twips) * dpi / kTwipsPerInch); }

} // namespace

PrintSettings& printSettings()
{
    static PrintSettings settings;
    return settings;
}

void RefreshPrintQueues(PrintSettings& settings)
{
    std::vector<PrintQueue> queues;
    auto keptPrinter = [&](const QString& name) -> std::shared_ptr<QPrinter> {
        for (const PrintQueue& q : settings.queues)
            if (q.name == name)
                return q.printer;
        return nullptr;
    };
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    settings.defaultQueue = 0;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        if (info.printerName() == defaultName)
            settings.defaultQueue = int(queues.size());
        const QString text = info.description().isEmpty() ? info.printerName() : info.description();
        queues.push_back(PrintQueue{info.printerName(), text, keptPrinter(info.printerName())});
    }
    queues.push_back(PrintQueue{QString(), QStringLiteral("PDF file"), keptPrinter(QString())});
    settings.queues = std::move(queues);
}

std::shared_ptr<QPrinter> PrinterForQueue(const PrintQueue& queue, const QString& pdfPath)
{
    std::shared_ptr<QPrinter> printer =
        queue.printer ? queue.printer : std::make_shared<QPrinter>(QPrinter::HighResolution);
    if (queue.name.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfPath);
    } else {
        printer->setOutputFormat(QPrinter::NativeFormat);
        printer->setPrinterName(queue.name);
    }
    return printer;
}

int LinesPerPageFor(QPrinter& printer, int fontPoints)
{
    const int pageHeightTwips =
        int(int64_t(printer.pageRect(QPrinter::DevicePixel).height()) * kTwipsPerInch / printer.resolution());
    return LinesPerPage(pageHeightTwips, fontPoints);
}

int PrintCalls(QPrinter& printer, std::span<const CallRecord* const> calls, const DATETIME& printedAt,
               const QString& fontFace, int fontPoints, const std::function<void(int)>& pageStarted)
{
    if (calls.empty())
        return 0;
    const int dpi = printer.resolution();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    const int lineHeight = twipsToPixels(LineHeightTwips(fontPoints), dpi);
    const std::vector<PrintPage> pages = LayoutReport(calls, LinesPerPageFor(printer, fontPoints), printedAt);

    printer.setDocName(QStringLiteral("KRDX Report"));
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    QFont regular(fontFace);
    // The report is laid out in columns: a face that is not installed falls back to a fixed-pitch one.
    regular.setStyleHint(QFont::TypeWriter);
    regular.setPointSize(fontPoints);
    QFont bold = regular;
    bold.setBold(true);
    painter.setPen(Qt::black);
    for (const PrintPage& p : pages) {
        if (p.number > 1)
            printer.newPage();
        if (pageStarted)
            pageStarted(p.number);
        int baseline = lineHeight; // the first line's baseline is one line below the top
        for (const PrintLine& line : p.lines) {
            painter.setFont(line.bold ? bold : regular);
            painter.drawText(QPoint(0, baseline), line.text);
            if (!line.rightText.isEmpty()) {
                const int width = QFontMetrics(painter.font(), &printer).horizontalAdvance(line.rightText);
                painter.drawText(QPoint(page.width() - width, baseline), line.rightText);
            }
            baseline += lineHeight;
        }
    }
    painter.end();
    return int(pages.size());
}

} // namespace telyx::ui
