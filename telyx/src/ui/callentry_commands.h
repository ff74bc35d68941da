// Connects the main window to the call entry window: the Incoming button opens it for an
// incoming call, whose line Done appends to the inbound log.
#pragma once

namespace telyx::ui {

class MainDialog;

void InstallCallEntry(MainDialog& dialog);

} // namespace telyx::ui
