#include "ui/print_report_dialog.h"

#include "core/clock.h"
#include "ui/dialog_templates.h"
#include "ui/report_printer.h"
#include "ui/save_file_dialog.h"

#include <QFontDialog>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>
#include <QThread>
#include <memory>

namespace telyx::ui {

namespace {

constexpr ControlTemplate kPrintControls[] = {
    {kNoId, ControlKind::StaticText, "Print the contents of the report window to selected printer.", 7, 73, 223, 8,
     style::kCentered},
    {PrintReportDialog::kIdQueues, ControlKind::ListBox, "", 5, 21, 227, 49},
    {TemplateDialog::kIdOk, ControlKind::PushButton, "Print", 6, 4, 40, 12, style::kDefault},
    {TemplateDialog::kIdCancel, ControlKind::PushButton, "Cancel", 49, 4, 40, 12},
    {PrintReportDialog::kIdJobProperties, ControlKind::PushButton, "Job Properties...", 92, 4, 75, 12},
    {PrintReportDialog::kIdFont, ControlKind::PushButton, "Font...", 170, 4, 40, 12},
};
constexpr DialogTemplate kPrintTemplate{1006, "KRDX: Print Report", FrameBorder::Dialog, 12, 12, 238,
                                        84,   kPrintControls};

constexpr ControlTemplate kProgressControls[] = {
    {PrintProgressDialog::kIdText, ControlKind::StaticText, "Printing...", 4, 11, 165, 8, style::kCentered},
};
constexpr DialogTemplate kProgressTemplate{1007, "Printing: Page ", FrameBorder::Dialog, 0, 0, 173,
                                           30,   kProgressControls};

PrintReportDialog::FontChooser& fontChooser()
{
    static PrintReportDialog::FontChooser chooser;
    return chooser;
}

PdfFileChooser& pdfFileChooser()
{
    static PdfFileChooser chooser;
    return chooser;
}

PrintReportDialog::JobPropertiesEditor& jobPropertiesEditor()
{
    static PrintReportDialog::JobPropertiesEditor editor;
    return editor;
}

std::optional<QFont> askFont(QWidget* owner, const QFont& current)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, current, owner, QStringLiteral("Select Font for print"),
                                            QFontDialog::DontUseNativeDialog);
    return ok ? std::optional<QFont>(font) : std::nullopt;
}

void askJobProperties(QWidget* owner, QPrinter& printer)
{
    QPrintDialog dialog(&printer, owner);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.exec();
}

} // namespace

const DialogTemplate& PrintReportTemplate() { return kPrintTemplate; }
const DialogTemplate& PrintProgressTemplate() { return kProgressTemplate; }

void SetPdfFileChooser(PdfFileChooser chooser) { pdfFileChooser() = std::move(chooser); }
void PrintReportDialog::setFontChooser(FontChooser chooser) { fontChooser() = std::move(chooser); }
void PrintReportDialog::setJobPropertiesEditor(JobPropertiesEditor editor)
{
    jobPropertiesEditor() = std::move(editor);
}

PrintReportDialog::PrintReportDialog(QWidget* owner) : TemplateDialog(kPrintTemplate, owner)
{
    PrintSettings& s = printSettings();
    s.chosenQueue = -1;
    if (s.fontFace.isEmpty()) {
        s.fontFace = QStringLiteral("Courier");
        s.fontPoints = 10;
    }
    RefreshPrintQueues(s);
    for (const PrintQueue& q : s.queues)
        queueList()->addItem(q.description);
    queueList()->setCurrentRow(s.defaultQueue);
}

QListWidget* PrintReportDialog::queueList() const { return controlAs<QListWidget>(kIdQueues); }

void PrintReportDialog::onCommand(int id)
{
    switch (id) {
    case kIdOk:
        printSettings().chosenQueue = queueList()->currentRow();
        done(kAccepted);
        break;
    case kIdJobProperties: editJobProperties(); break;
    case kIdFont: chooseFont(); break;
    default: TemplateDialog::onCommand(id);
    }
}

void PrintReportDialog::chooseFont()
{
    PrintSettings& s = printSettings();
    QFont current(s.fontFace);
    current.setPointSize(s.fontPoints);
    current.setStyleName(QStringLiteral("Book"));
    const std::optional<QFont> chosen = fontChooser() ? fontChooser()(this, current) : askFont(this, current);
    if (!chosen)
        return;
    s.fontFace = chosen->family();
    if (chosen->pointSize() > 0)
        s.fontPoints = chosen->pointSize();
}

void PrintReportDialog::editJobProperties()
{
    const int row = queueList()->currentRow();
    PrintSettings& s = printSettings();
    if (row < 0 || row >= int(s.queues.size()))
        return;
    PrintQueue& queue = s.queues[size_t(row)];
    // The properties stay with the queue, so the next print on it uses them.
    queue.printer = PrinterForQueue(queue, s.pdfPath);
    if (jobPropertiesEditor())
        jobPropertiesEditor()(this, *queue.printer);
    else
        askJobProperties(this, *queue.printer);
}

class PrintProgressDialog::Worker : public QThread {
public:
    explicit Worker(PrintProgressDialog* dialog) : dialog_(dialog) { }
    void run() override
    {
        QPointer<PrintProgressDialog> target(dialog_);
        dialog_->work_([target](int page) {
            QMetaObject::invokeMethod(
                target,
                [target, page] {
                    if (target)
                        target->setControlText(kIdText, QStringLiteral("Printing: %1").arg(page));
                },
                Qt::QueuedConnection);
        });
    }

private:
    PrintProgressDialog* dialog_;
};

PrintProgressDialog::PrintProgressDialog(QWidget* owner, std::function<void(std::function<void(int)>)> work)
    : TemplateDialog(kProgressTemplate, owner), work_(std::move(work))
{ }

PrintProgressDialog::~PrintProgressDialog()
{
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

int PrintProgressDialog::exec()
{
    if (QWidget* owner = parentWidget()) {
        // Centred over the report window.
        const QRect o = owner->frameGeometry();
        move(o.x() + (o.width() - width()) / 2, o.y() + (o.height() - height()) / 2);
    }
    worker_ = new Worker(this);
    connect(worker_, &QThread::finished, this, [this] { done(kAccepted); });
    worker_->start();
    return TemplateDialog::exec();
}

int RunPrintReport(QWidget* owner, std::span<const CallRecord* const> calls)
{
    {
        PrintReportDialog dialog(owner);
        if (dialog.exec() != TemplateDialog::kAccepted)
            return 0;
    }
    PrintSettings& s = printSettings();
    if (s.chosenQueue < 0 || s.chosenQueue >= int(s.queues.size()))
        return 0;
    PrintQueue& queue = s.queues[size_t(s.chosenQueue)];
    if (queue.name.isEmpty()) {
        // Each PDF print asks for its file, offering the last one, so that a second print
        // never replaces the first unasked.
        const QString suggested = s.pdfPath.isEmpty() ? QStringLiteral("report.pdf") : s.pdfPath;
        const QString chosen = pdfFileChooser() ? pdfFileChooser()(owner, suggested)
                                                : AskSaveFileName(owner, QStringLiteral("Print to PDF file"), suggested,
                                                                  QStringLiteral("PDF files (*.pdf)"));
        if (chosen.isEmpty())
            return 0;
        s.pdfPath = chosen;
    }
    queue.printer = PrinterForQueue(queue, s.pdfPath);
    const DATETIME printedAt = clock().now();
    const std::vector<const CallRecord*> copy(calls.begin(), calls.end());
    int pages = 0;
    PrintProgressDialog progress(owner, [&](std::function<void(int)> pageStarted) {
        pages = PrintCalls(*queue.printer, copy, printedAt, s.fontFace, s.fontPoints, pageStarted);
    });
    progress.exec();
    return pages;
}

} // namespace telyx::ui
