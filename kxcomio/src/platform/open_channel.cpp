// Opening names on Linux. The old system opened devices and named pipes with one call and
// then asked what it had got; here the kind of object decides how it is opened: sockets are
// connected to, FIFOs and character devices opened, all without blocking and never created.
#include "platform/open_channel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/device_names.h"
#include "platform/fd_channel.h"
#include "platform/handle_table.h"
#include "platform/memory_serial.h"
#include "platform/pipe_channel.h"
#include "platform/termios_device.h"

namespace kxcomio::platform {
namespace {

class PlainFileChannel final : public FdChannel {
public:
    PlainFileChannel() : FdChannel(-1) { }
    ChannelType type() const override { return ChannelType::File; }
    int close() override { return 0; }
};

// A character device that is no tty (for example /dev/null): data moves, control requests
// fail with ENOTTY, as for any device without a serial driver.
class PlainDeviceChannel final : public FdChannel {
public:
    explicit PlainDeviceChannel(int fd) : FdChannel(fd) { }
    ChannelType type() const override { return ChannelType::Device; }
};

int lockDescriptor(int fd, bool shared)
{
    if (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0)
        return 0;
    return errno == EWOULDBLOCK ? EBUSY : errno;
}

int connectUnixSocket(const std::string& path, int& fd)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return ENAMETOOLONG;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Stream sockets first; a server that speaks in messages only takes sequenced packets.
    for (int type : {SOCK_STREAM, SOCK_SEQPACKET}) {
        fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return errno;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            return 0;
        }
        const int error = errno;
        ::close(fd);
        fd = -1;
        if (error != EPROTOTYPE)
            return error;
    }
    return EPROTOTYPE;
}

int openSocket(const std::string& path, ChannelPtr& channel)
{
    int fd = -1;
    if (const int error = connectUnixSocket(path, fd))
        return error;
    if ((fd = handleSizedDescriptor(fd)) < 0)
        return errno;
    int type = SOCK_STREAM;
    socklen_t length = sizeof type;
    ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length);
    channel = makePipeChannel(fd, type == SOCK_SEQPACKET);
    return 0;
}

int openDescriptor(const std::string& path, bool shared, int& fd)
{
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    if ((fd = handleSizedDescriptor(fd)) < 0)
        return errno;
    if (const int error = lockDescriptor(fd, shared)) {
        ::close(fd);
        fd = -1;
        return error;
    }
    return 0;
}

int openCharacterDevice(const std::string& path, bool shared, ChannelPtr& channel)
{
    int fd = -1;
    if (const int error = openDescriptor(path, shared, fd))
        return error;
    if (!::isatty(fd)) {
        channel = std::make_shared<PlainDeviceChannel>(fd);
        return 0;
    }
    if (!shared)
        ::ioctl(fd, TIOCEXCL); // also keeps out programs that do not use flock
    int error = 0;
    ChannelPtr tty = makeTtyChannel(fd, true, error);
    if (!tty) {
        ::close(fd);
        return error;
    }
    channel = tty;
    return 0;
}

int openFifo(const std::string& path, bool shared, ChannelPtr& channel)
{
    int fd = -1;
    if (const int error = openDescriptor(path, shared, fd))
        return error;
    channel = makePipeChannel(fd, false);
    return 0;
}

} // namespace

int openChannel(const std::string& name, bool shared, ChannelPtr& channel)
{
    std::string path;
    int error = devicePathFor(name, path);
    if (error != 0)
        return error;
    if (ChannelPtr line = openMemorySerial(path, shared, error)) {
        channel = std::move(line);
        return 0;
    }
    if (error != 0)
        return error;

    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return errno;
    if (S_ISSOCK(info.st_mode))
        return openSocket(path, channel);
    if (S_ISFIFO(info.st_mode))
        return openFifo(path, shared, channel);
    if (S_ISCHR(info.st_mode))
        return openCharacterDevice(path, shared, channel);
    if (S_ISREG(info.st_mode)) {
        channel = std::make_shared<PlainFileChannel>();
        return 0;
    }
    return S_ISDIR(info.st_mode) ? EISDIR : ENODEV;
}

int adoptDescriptor(int fd, bool owned, ChannelPtr& channel)
{
    struct stat info { };
    if (fd < 1 || fd > 0xFFFF)
        return EBADF;
    if (::fstat(fd, &info) != 0)
        return errno;
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
        return EBADF;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (S_ISSOCK(info.st_mode) || S_ISFIFO(info.st_mode)) {
        int type = SOCK_STREAM;
        socklen_t length = sizeof type;
        const bool messages = S_ISSOCK(info.st_mode) && ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 &&
            type == SOCK_SEQPACKET;
        channel = makePipeChannel(fd, messages, owned);
        return 0;
    }
    if (S_ISCHR(info.st_mode) && ::isatty(fd)) {
        int error = 0;
        channel = makeTtyChannel(fd, owned, error);
        return channel ? 0 : error;
    }
    if (S_ISCHR(info.st_mode) && owned) {
        channel = std::make_shared<PlainDeviceChannel>(fd);
        return 0;
    }
    return ENODEV;
}

} // namespace kxcomio::platform
