// Pictures of the Log File Report window with a few hundred calls and of the Log Report
// Options dialog, for a person to compare with their templates. Run under a display
// (xvfb-run); writes PNG files into the folder given.
#include "core/profile.h"
#include "core/report_options.h"
#include "ui/report_dialog.h"
#include "ui/report_options_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace telyx;
using namespace telyx::ui;

namespace {

bool save(QWidget& window, const QString& folder, const char* name)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(QString::fromUtf8(name));
    const bool ok = window.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    window.hide();
    return ok;
}

// count calls spread over a year, every seventh marked for call-back, some with notes.
void writeLog(const QString& path, int count, int seed)
{
    static const char* const names[] = {
        "Anna Berg", "Banana Co", "Joanna Lind", "Maaab", "Otto Krause", "Hardware Store", "Dr. Olsen", "", "Mother"};
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    for (int i = 0; i < count; ++i) {
        const int day = (i * 37 + seed) % 28 + 1, month = (i * 11 + seed) % 12 + 1;
        const int hour = 8 + (i * 5 + seed) % 11, minute = (i * 13) % 60;
        const char* name = names[(i + seed) % 9];
        const char* note = i % 5 == 0 ? "Wants a quote\\r\\nCall before noon" : (i % 3 == 0 ? "left a message" : "");
        char line[256];
        std::snprintf(line, sizeof line,
                      "2024%02d%02d\x04%02d%02d%02d\x04%02d%02d%02d\x04%s\x04"
                      "555-%04d\x04%s\x04%s\r\n",
                      month, day, hour, minute, i % 60, hour, (minute + 4) % 60, i % 60, i % 7 == 0 ? "*" : " ",
                      1000 + (i * 7 + seed) % 9000, name, note);
        f.write(line);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    QTemporaryDir logs;
    settings().InLog = logs.filePath("in.log");
    settings().OutLog = logs.filePath("out.log");
    writeLog(settings().InLog, 200, 0);
    writeLog(settings().OutLog, 150, 3);

    bool ok = true;
    {
        ReportDialog report(nullptr);
        std::printf("%zu calls in view\n", report.container()->visibleCount());
        ok &= save(report, folder, "report.png");
        report.resize(report.width() * 3 / 2, report.height() * 3 / 2);
        ok &= save(report, folder, "report-large.png");
    }
    ReportOptions options;
    options.idMerge = kMergeInbound;
    options.idSort = kSortName;
    options.idDateFilter = kDatesRange;
    options.idCallFilter = kCallsCompleted;
    options.dateFrom = CDATE{1, 3, 2024};
    options.dateThru = CDATE{31, 3, 2024};
    SetSearchText(options.szSearchName, QStringLiteral("ana"));
    SetSearchText(options.szSearchNote, QStringLiteral("quote"));
    ReportOptionsDialog dialog(options, nullptr);
    ok &= save(dialog, folder, "report-options.png");
    return ok ? 0 : 1;
}
