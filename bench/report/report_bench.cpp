// Times, in one run on the same logs: the load alone (LoadCallLogs, the reference), opening
// the report (load, filter, sort, first paint), scrolling to the end, a new filter and a new
// sort through the options dialog, and the export of every call in view in both orders.
//   report_bench <inbound log> <outbound log> <export file>
#include "core/calllog.h"
#include "core/profile.h"
#include "core/report_options.h"
#include "ui/report_dialog.h"
#include "ui/report_options_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>

using namespace telyx;
using namespace telyx::ui;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class F>
double timed(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return secondsSince(start);
}

// Changes the options in the dialog once it is open, then presses Ok.
void whenOptionsOpen(std::function<void(ReportOptionsDialog*)> change)
{
    auto* poll = new QTimer;
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, change] {
        if (auto* dialog = qobject_cast<ReportOptionsDialog*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            change(dialog);
            dialog->button(TemplateDialog::kIdOk)->click();
        }
    });
    poll->start();
}

void paint(QWidget& w)
{
    w.repaint();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <inbound log> <outbound log> <export file>\n", argv[0]);
        return 2;
    }
    settings().InLog = QString::fromLocal8Bit(argv[1]);
    settings().OutLog = QString::fromLocal8Bit(argv[2]);
    const QString exportFile = QString::fromLocal8Bit(argv[3]);

    size_t loaded = 0;
    const double loadOnly = timed([&] {
        CallLogData data;
        loaded = LoadCallLogs(settings().InLog, settings().OutLog, data);
    });
    std::printf("calls %zu\n", loaded);
    std::printf("%-44s %6.2f s\n", "load only (LoadCallLogs, reference)", loadOnly);

    ReportDialog* report = nullptr;
    const double open = timed([&] {
        report = new ReportDialog(nullptr);
        report->show();
        if (!QTest::qWaitForWindowExposed(report))
            std::fprintf(stderr, "the report was never shown\n");
        paint(*report);
    });
    std::printf("%-44s %6.2f s  (%zu in view)\n", "report open (load, filter, sort, paint)", open,
                report->container()->visibleCount());

    const double scroll = timed([&] {
        report->container()->view()->scrollToBottom();
        paint(*report);
    });
    std::printf("%-44s %6.2f s\n", "scroll to the end and paint", scroll);

    SetExportFileChooser([exportFile](QWidget*, const QString&) { return exportFile; });
    const double exported = timed([&] { report->issueCommand(ReportDialog::kIdExport); });
    std::printf("%-44s %6.2f s\n", "export of every call, by date and time", exported);

    const double refilter = timed([&] {
        whenOptionsOpen([](ReportOptionsDialog* d) { d->setControlText(ReportOptionsDialog::kIdSearchName, "ll"); });
        report->issueCommand(ReportDialog::kIdOptions);
        paint(*report);
    });
    std::printf("%-44s %6.2f s  (%zu in view)\n", "filter: name search \"ll\"", refilter,
                report->container()->visibleCount());

    const double unfilter = timed([&] {
        whenOptionsOpen([](ReportOptionsDialog* d) { d->setControlText(ReportOptionsDialog::kIdSearchName, ""); });
        report->issueCommand(ReportDialog::kIdOptions);
        paint(*report);
    });
    std::printf("%-44s %6.2f s  (%zu in view)\n", "filter off", unfilter, report->container()->visibleCount());

    // Each re-sort through the options dialog as a user makes it, with the report's own
    // comparisons (number, then name, then date and time on ties).
    for (const auto& [idSort, what] :
         {std::pair{kSortNumber, "sort by number (then name, date)"}, std::pair{kSortName, "sort by name (then date)"},
          std::pair{kSortNumber, "sort by number again"}}) {
        const uint32_t id = idSort;
        const double resort = timed([&] {
            whenOptionsOpen([id](ReportOptionsDialog* d) { d->controlAs<QRadioButton>(int(id))->setChecked(true); });
            report->issueCommand(ReportDialog::kIdOptions);
            paint(*report);
        });
        std::printf("%-44s %6.2f s\n", what, resort);
    }

    const double exportedByNumber = timed([&] { report->issueCommand(ReportDialog::kIdExport); });
    std::printf("%-44s %6.2f s\n", "export of every call, by number", exportedByNumber);

    const double close = timed([&] { report->close(); });
    std::printf("%-44s %6.2f s\n", "close (records released)", close);
    delete report;
    return 0;
}
