// The --link path of kxmodemsim: a symbolic link to the pty that a program's settings can name
// for ever while the pty's own name changes from run to run. Only a symbolic link is ever
// replaced or removed; a file, directory or device found at the path is left alone.
#ifndef TOOLS_MODEMSIM_SYMLINK_PATH_H
#define TOOLS_MODEMSIM_SYMLINK_PATH_H

#include <string>

namespace modemsim {

// Makes `path` a symbolic link to `target`. An existing symbolic link at `path` is replaced;
// anything else there is refused. Returns an empty string on success, else the reason.
std::string linkTo(const std::string& target, const std::string& path);

// Removes `path` only when it is still a symbolic link to `target` (another run or the user may
// have replaced it meanwhile).
void unlinkIfPointsTo(const std::string& target, const std::string& path);

} // namespace modemsim

#endif
