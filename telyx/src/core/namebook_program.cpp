// The start and exit hooks of the name book.
#include "core/namebook_program.h"

namespace telyx {

void LoadProgramMacros(const Settings& settings) { LoadMacros(programMacroList(), settings.Macros); }

void SaveProgramMacros(const Settings& settings) { SaveMacros(programMacroList(), settings.Macros); }

} // namespace telyx
