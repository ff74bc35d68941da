// The main window's Incoming command.
#include "ui/callentry_commands.h"

#include "ui/callentry_dialog.h"
#include "ui/main_dialog.h"

namespace telyx::ui {

void InstallCallEntry(MainDialog& dialog)
{
    dialog.setCommandHandler(MainDialog::kIdIncoming, [](MainDialog& main) { RunCallEntry(&main, nullptr); });
}

} // namespace telyx::ui
