#include "core/atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace telyx {

namespace {

std::string resolveLinks(const std::string& path)
{
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved))
        return resolved;
    return path; // a dangling link: replaced by the file itself
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool syncFileByName(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

AtomicReplacement::AtomicReplacement(const std::string& path) : targetPath_(resolveLinks(path))
{
    std::vector<char> name(targetPath_.begin(), targetPath_.end());
    static constexpr char kSuffix[] = ".new-XXXXXX";
    name.insert(name.end(), kSuffix, kSuffix + sizeof kSuffix); // with the terminating zero
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0)
        tempPath_ = name.data();
}

AtomicReplacement::~AtomicReplacement()
{
    if (!committed_)
        discard();
}

bool AtomicReplacement::write(std::string_view bytes)
{
    if (fd_ < 0 || failed_)
        return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool AtomicReplacement::commit()
{
    if (fd_ < 0 || failed_ || committed_) {
        discard();
        return false;
    }
    struct stat old{};
    const mode_t mode = ::stat(targetPath_.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!closed || !syncFileByName(tempPath_) || ::chmod(tempPath_.c_str(), mode) != 0
        || ::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
        discard();
        return false;
    }
    committed_ = true;
    syncFolder(folderOf(targetPath_));
    return true;
}

void AtomicReplacement::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

} // namespace telyx
