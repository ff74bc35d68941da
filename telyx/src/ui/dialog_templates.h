// Every dialog template of the program in one list, for checks that must hold for all of them
// (each control's text fits its box, controls do not run into each other). Each accessor is
// defined beside its template, in the file of the dialog that uses it.
#pragma once

#include "ui/dialog_template.h"

#include <vector>

namespace telyx::ui {

const DialogTemplate& MainTemplate();          // 1000, main_dialog.cpp
const DialogTemplate& PrintReportTemplate();   // 1006, print_report_dialog.cpp
const DialogTemplate& PrintProgressTemplate(); // 1007, print_report_dialog.cpp
const DialogTemplate& ProductInfoTemplate();   // 2000, product_info_dialog.cpp
const DialogTemplate& SettingsTemplate();      // 3000, settings_dialog.cpp
const DialogTemplate& DialerTemplate();        // 4000, dialer_dialog.cpp
const DialogTemplate& MacroListTemplate();     // 5000, macro_list_dialog.cpp
const DialogTemplate& AddMacroTemplate();      // 6000, add_macro_dialog.cpp
const DialogTemplate& CallEntryTemplate();     // 7000, callentry_dialog.cpp
const DialogTemplate& ReportTemplate();        // 8000, report_dialog.cpp
const DialogTemplate& ReportOptionsTemplate(); // 8100, report_options_dialog.cpp
const DialogTemplate& EditCallTimeTemplate();  // 8300, edittime_dialog.cpp

// All of the above, by template id.
std::vector<const DialogTemplate*> AllDialogTemplates();

} // namespace telyx::ui
