// The Print Report dialog (template 1006): the print queues by description with the default
// one selected, the queue's job properties, and the print font. Afterwards the run's print
// settings (report_printer.h) hold the chosen queue (-1 after Cancel) and the font.
//
// RunPrintReport is the report window's Print command: this dialog, then, when a queue was
// chosen, the progress dialog (template 1007) while a thread of its own prints the calls.
#pragma once

#include "core/calllog.h"
#include "ui/template_dialog.h"

#include <QFont>
#include <functional>
#include <optional>
#include <span>

class QListWidget;
class QPrinter;

namespace telyx::ui {

class PrintReportDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kIdQueues = 8200;
    static constexpr int kIdJobProperties = 8201;
    static constexpr int kIdFont = 8202;

    explicit PrintReportDialog(QWidget* owner);

    QListWidget* queueList() const;

    // The font and job-properties dialogs, replaceable so tests can answer them.
    using FontChooser = std::function<std::optional<QFont>(QWidget* owner, const QFont& current)>;
    using JobPropertiesEditor = std::function<void(QWidget* owner, QPrinter& printer)>;
    static void setFontChooser(FontChooser chooser);
    static void setJobPropertiesEditor(JobPropertiesEditor editor);

protected:
    void onCommand(int id) override;

private:
    void chooseFont();
    void editJobProperties();
};

// The progress dialog (template 1007): shows "Printing: N" for each page while the print
// thread works and ends when it is done.
class PrintProgressDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kIdText = 8210;
    PrintProgressDialog(QWidget* owner, std::function<void(std::function<void(int)> pageStarted)> work);
    ~PrintProgressDialog() override;
    int exec() override;

private:
    std::function<void(std::function<void(int)>)> work_;
    class Worker;
    Worker* worker_ = nullptr;
};

// The question for the PDF file's name (suggested: the last one, or "report.pdf"), which
// returns the chosen name or an empty text; replaceable so tests can answer it, null restores
// the file dialog.
using PdfFileChooser = std::function<QString(QWidget* owner, const QString& suggested)>;
void SetPdfFileChooser(PdfFileChooser chooser);

// Prints the calls (in print order) as the report's Print button does. The PDF-file entry
// asks for the file's name each time. Returns the number of
// pages printed (0 after Cancel or with no calls).
int RunPrintReport(QWidget* owner, std::span<const CallRecord* const> calls);

} // namespace telyx::ui
