// The program's name book at start and exit: the macro list read from and written to the
// file the Macros setting names. The look-ups take the phone book from the Faxworks setting.
#pragma once

#include "core/namebook.h"
#include "core/profile.h"

namespace telyx {

// Reads the macro list (empty when the file is missing or not named).
void LoadProgramMacros(const Settings& settings);

// Writes the macro list when it changed; a file that cannot be written is left as it was.
void SaveProgramMacros(const Settings& settings);

} // namespace telyx
