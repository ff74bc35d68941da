// What the program does at start and exit besides the profile, and what the main window
// hands to the windows behind its buttons.
#pragma once

#include "core/profile.h"

#include <QString>
#include <functional>

namespace telyx::ui {

class MainDialog;

// Work done at start (after the profile is read) and at exit (before it is written).
struct AppHooks {
    std::function<void(const Settings&)> loadMacros; // read the macro list
    std::function<void(const Settings&)> saveMacros; // write the macro list if it changed
};

// What the main window works with for the whole run.
struct AppContext {
    QString profilePath;
    Settings& settings;
    AppHooks hooks;
};

// The program's hooks and main-window commands: the one place where the windows behind the
// main window's buttons are connected (shell_commands.cpp).
AppHooks ProgramHooks();
void WireMainCommands(MainDialog& dialog);

} // namespace telyx::ui
