#include "platform/port_table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kxcomio::platform {

int readPortTableFile(const std::string& path, std::string& text)
{
    text.clear();
    // Non-blocking, so that naming a FIFO fails at once instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno;
    struct stat info { };
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;
    else if (static_cast<unsigned long long>(info.st_size) > kMaxPortTableFileBytes)
        error = EFBIG;
    // The size is read again from the bytes themselves: the file may grow while it is read.
    std::string bytes;
    while (error == 0) {
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        else if (n == 0)
            break;
        else if (bytes.size() + static_cast<size_t>(n) > kMaxPortTableFileBytes)
            error = EFBIG;
        else
            bytes.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    if (error == 0)
        text = std::move(bytes);
    return error;
}

} // namespace kxcomio::platform
