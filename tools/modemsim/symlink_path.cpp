#include "symlink_path.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace modemsim {

namespace {

bool isSymlink(const std::string& path, bool& exists)
{
    struct stat st { };
    if (lstat(path.c_str(), &st) != 0) {
        exists = false;
        return false;
    }
    exists = true;
    return S_ISLNK(st.st_mode);
}

std::string linkTarget(const std::string& path)
{
    std::vector<char> buf(4096);
    const ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
    return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
}

} // namespace

std::string linkTo(const std::string& target, const std::string& path)
{
    bool exists = false;
    if (!isSymlink(path, exists) && exists)
        return path + " exists and is not a symbolic link; not replaced";
    // A link made beside the path and renamed over it replaces an old link in one step, so a
    // program opening the path never finds it missing. The path is checked again just before
    // the rename to keep the window small in which something else could appear there.
    const std::string temporary = path + ".kxmodemsim-" + std::to_string(getpid());
    unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0)
        return "cannot make a link at " + path + ": " + std::strerror(errno);
    if (!isSymlink(path, exists) && exists) {
        unlink(temporary.c_str());
        return path + " exists and is not a symbolic link; not replaced";
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return "cannot make a link at " + path + ": " + std::strerror(error);
    }
    return {};
}

void unlinkIfPointsTo(const std::string& target, const std::string& path)
{
    bool exists = false;
    if (isSymlink(path, exists) && linkTarget(path) == target)
        unlink(path.c_str());
}

} // namespace modemsim
