// The one place where the main window's buttons meet the windows behind them, and where the
// program's start and exit hooks are chosen. Buttons not connected here do nothing yet:
// Incoming (call entry window), Outbound (dialer, then the call entry window), Report (log
// report window) and Settings (settings dialog); the macro list is not read or written yet.
#include "ui/app_hooks.h"
#include "ui/main_dialog.h"

namespace telyx::ui {

AppHooks ProgramHooks()
{
    return AppHooks{};
}

void WireMainCommands(MainDialog& dialog)
{
    (void)dialog;
}

} // namespace telyx::ui
