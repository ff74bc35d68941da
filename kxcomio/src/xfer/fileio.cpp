// Opening files for the transfer engines with the library's fixed modes. Received files are
// opened without following a symbolic link and only when they are regular files, so an entry
// planted in the receive directory cannot redirect a download elsewhere.
#include "xfer/files.h"

#include "frame/settings.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kxcomio {

XferFile& XferFile::operator=(XferFile&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.fd_;
        reserved_ = other.reserved_;
        other.fd_ = -1;
        other.reserved_ = false;
    }
    return *this;
}

long long XferFile::read(std::span<uint8_t> buffer)
{
    size_t done = 0;
    while (done < buffer.size()) {
        ssize_t n = ::read(fd_, buffer.data() + done, buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<long long>(done);
}

bool XferFile::write(std::span<const uint8_t> data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool XferFile::seek(uint64_t position)
{
    return lseek(fd_, static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

uint64_t XferFile::position() const
{
    off_t p = lseek(fd_, 0, SEEK_CUR);
    return p < 0 ? 0 : static_cast<uint64_t>(p);
}

uint64_t XferFile::size() const
{
    struct stat st { };
    return fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

bool XferFile::truncate(uint64_t length) { return ftruncate(fd_, static_cast<off_t>(length)) == 0; }

// Cutting a file to its own length also frees the blocks reserved past its end.
void XferFile::close()
{
    if (fd_ >= 0) {
        if (reserved_)
            (void)ftruncate(fd_, static_cast<off_t>(size()));
        ::close(fd_);
    }
    fd_ = -1;
    reserved_ = false;
}

namespace {

bool isRegularFile(int fd)
{
    struct stat st { };
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

int openReceived(const char* path, int extraFlags)
{
    if (path == nullptr)
        return -1;
    int fd = ::open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | extraFlags, 0666);
    if (fd < 0)
        return -1;
    if (!isRegularFile(fd)) {
        ::close(fd);
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Reserves room for the start of the announced size without changing the file's length, and
// only when the file system has plenty to spare: a remote's size claim must not fill the
// disk, so at most kXferMaxReservation is taken. True when something was reserved.
bool reserveSpace(int fd, uint64_t size)
{
    struct statvfs fs { };
    size = std::min(size, kXferMaxReservation);
    if (size == 0 || fstatvfs(fd, &fs) != 0)
        return false;
    uint64_t available = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    if (size > available / 2)
        return false;
    return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0;
}

} // namespace

XferFile XferOpenRead(const char* path)
{
    if (path == nullptr)
        return XferFile();
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return XferFile();
    if (!isRegularFile(fd)) {
        ::close(fd);
        return XferFile();
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return XferFile(fd);
}

XferFile XferCreate(const char* path, uint64_t initialSize, const XferEaList* ea)
{
    int fd = openReceived(path, O_TRUNC);
    if (fd < 0)
        return XferFile();
    XferFile file(fd);
    if (librarySettings().presizeFiles && reserveSpace(fd, initialSize))
        file.setReserved();
    if (ea != nullptr)
        (void)fsetxattr(fd, ea->name.c_str(), ea->value.data(), ea->value.size(), 0);
    return file;
}

XferFile XferOpenAppend(const char* path, uint64_t* length)
{
    int fd = openReceived(path, 0);
    if (fd < 0)
        return XferFile();
    off_t end = lseek(fd, 0, SEEK_END);
    if (length != nullptr)
        *length = end < 0 ? 0 : static_cast<uint64_t>(end);
    return XferFile(fd);
}

bool XferExists(const char* path)
{
    struct stat st { };
    return path != nullptr && lstat(path, &st) == 0;
}

} // namespace kxcomio
