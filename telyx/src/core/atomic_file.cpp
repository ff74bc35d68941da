#include "core/atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace telyx {

namespace {

std::string resolveLinks(const std::string& path)
{
    struct stat st { };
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

std::string baseNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Creates the folder and the folders above it that are missing.
bool makeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

// Reads the file to its end, handing each piece to sink; false on a failed read or sink.
template <typename Sink>
bool readPieces(int fd, Sink sink)
{
    std::vector<char> buffer(size_t{1} << 20);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        if (!sink(std::string_view(buffer.data(), static_cast<size_t>(n))))
            return false;
    }
}

// Copies the file's content to a new file that replaces the destination atomically.
bool copyFile(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    AtomicReplacement out(to);
    const bool ok =
        out.isOpen() && readPieces(in, [&](std::string_view piece) { return out.write(piece); }) && out.commit();
    ::close(in);
    return ok;
}

// Copies the file's content into the open destination from its start, cut to that length
// (the destination keeps its name, owner and permissions).
bool copyInto(const std::string& from, int out)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    bool ok = ::lseek(out, 0, SEEK_SET) == 0 &&
        readPieces(in, [&](std::string_view piece) { return writeAll(out, piece.data(), piece.size()); });
    const off_t length = ok ? ::lseek(out, 0, SEEK_CUR) : -1;
    ok = ok && length >= 0 && ::ftruncate(out, length) == 0 && ::fsync(out) == 0;
    ::close(in);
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
    else
        openError_ = errno;
}

AtomicReplacement::AtomicReplacement(const std::string& path, const std::string& backupFolder) : AtomicReplacement(path)
{
    if (fd_ < 0 && (openError_ == EACCES || openError_ == EPERM) && ::access(targetPath_.c_str(), W_OK) == 0)
        openInPlace(backupFolder);
}

bool AtomicReplacement::openInPlace(const std::string& backupFolder)
{
    fd_ = ::open(targetPath_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    // Appenders of the file (call logs) take the same lock: none writes while the file is
    // copied and rewritten.
    int locked;
    while ((locked = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    const std::string backup = backupFolder + "/" + baseNameOf(targetPath_) + ".bak";
    if (locked != 0 || !makeFolders(backupFolder) || !copyFile(targetPath_, backup)) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    inPlace_ = true;
    backupPath_ = backup;
    return true;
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
    if (inPlace_)
        return commitInPlace();
    struct stat old { };
    const mode_t mode = ::stat(targetPath_.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!closed || !syncFileByName(tempPath_) || ::chmod(tempPath_.c_str(), mode) != 0 ||
        ::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
        discard();
        return false;
    }
    committed_ = true;
    syncFolder(folderOf(targetPath_));
    return true;
}

bool AtomicReplacement::commitInPlace()
{
    const off_t length = ::lseek(fd_, 0, SEEK_CUR);
    if (length < 0 || ::ftruncate(fd_, length) != 0 || ::fsync(fd_) != 0) {
        discard();
        return false;
    }
    // Flushed to the disk: the new content is there even if closing reports an error.
    committed_ = true;
    ::close(fd_);
    fd_ = -1;
    return true;
}

void AtomicReplacement::discard()
{
    if (inPlace_ && !committed_ && fd_ >= 0) {
        // The file may hold part of the new content: the old one goes back.
        copyInto(backupPath_, fd_);
    }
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
