// The program's entry: the Qt application, the main window run modally, and the end.
#pragma once

namespace telyx::ui {

int RunTelyx(int argc, char** argv);

} // namespace telyx::ui
