#include "ui/dialog_templates.h"

namespace telyx::ui {

std::vector<const DialogTemplate*> AllDialogTemplates()
{
    return {
        &MainTemplate(),      &PrintReportTemplate(), &PrintProgressTemplate(), &ProductInfoTemplate(),
        &SettingsTemplate(),  &DialerTemplate(),      &MacroListTemplate(),     &AddMacroTemplate(),
        &CallEntryTemplate(), &ReportTemplate(),      &ReportOptionsTemplate(), &EditCallTimeTemplate(),
    };
}

} // namespace telyx::ui
