// Printing the report: the print settings of the run (queues, chosen queue, font) and the
// drawing of laid-out pages (core/print_layout.h) on a QPrinter. A queue is a print queue of
// the system (CUPS) or the PDF-file entry that ends the list; both print through the same code,
// the PDF entry only sets the printer to write a PDF file.
#pragma once

#include "core/calllog.h"
#include "core/print_layout.h"

#include <QPrinterInfo>
#include <QString>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QPrinter;

namespace telyx::ui {

struct PrintQueue {
    QString name;                      // the queue's name; empty for the PDF-file entry
    QString description;               // what the list shows
    std::shared_ptr<QPrinter> printer; // holds the job properties set for this queue
};

// What printing remembers for the run (nothing of it is saved in the profile).
struct PrintSettings {
    std::vector<PrintQueue> queues; // from the last opening of the Print Report dialog
    int defaultQueue = 0;
    int chosenQueue = -1; // -1 when none was chosen
    QString fontFace;     // "Courier" once the dialog has opened
    int fontPoints = 0;
    QString pdfPath; // the file of the PDF entry; asked for when empty
};

PrintSettings& printSettings();

// Lists the system's queues (description, or the name when there is none) and the PDF-file
// entry, keeping the job properties of queues listed before; sets the default queue index.
void RefreshPrintQueues(PrintSettings& settings);

// A printer set up for a queue: its job properties, and for the PDF entry the output file.
std::shared_ptr<QPrinter> PrinterForQueue(const PrintQueue& queue, const QString& pdfPath);

// Lines per page on the printer's page at the font size.
int LinesPerPageFor(QPrinter& printer, int fontPoints);

// Draws the calls, already in print order, on the printer: document "KRDX Report", the page
// layout of print_layout.h with the font (and its bold form for headers), black text.
// pageStarted is called with each page number before the page is drawn. Safe to run on a
// thread of its own. Returns the number of pages printed; 0 prints nothing at all.
int PrintCalls(QPrinter& printer, std::span<const CallRecord* const> calls, const DATETIME& printedAt,
               const QString& fontFace, int fontPoints, const std::function<void(int)>& pageStarted);

} // namespace telyx::ui
