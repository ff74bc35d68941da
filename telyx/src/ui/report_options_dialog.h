// The Log Report Options dialog (template 8100): merge, sort, date filter with a FROM and THRU
// date typed in any of the forms ParseFilterDate reads, call-back filter and three searches.
// OK stores the choices into the options it was given and ends with 1; an invalid date with
// "Range" checked keeps the dialog open with its message. Cancel and closing end with 0.
#pragma once

#include "core/report_options.h"
#include "ui/template_dialog.h"

namespace telyx::ui {

class ReportOptionsDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kIdFrom = 8110;
    static constexpr int kIdThru = 8111;
    static constexpr int kIdSearchName = 8115;
    static constexpr int kIdSearchNumber = 8116;
    static constexpr int kIdSearchNote = 8117;

    ReportOptionsDialog(ReportOptions& options, QWidget* owner);

protected:
    void onCommand(int id) override;

private:
    void enableDateFields();
    bool storeIfValid();

    ReportOptions& options_;
};

// Runs the dialog on the program's current options: 1 when they were changed.
int RunReportOptions(QWidget* owner);

} // namespace telyx::ui
