// Real endpoints for port tests: a pty pair (the port opens the slave by its path, the test
// plays the far end on the master), a UNIX-domain socket server standing for a named pipe,
// and helpers to move bytes with generous deadlines.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace porttest {

using Bytes = std::vector<uint8_t>;
constexpr std::chrono::seconds kDeadline{10};

inline void writeAll(int fd, const Bytes& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            throw std::runtime_error("write failed");
        done += static_cast<size_t>(n);
    }
}

// Reads until `count` bytes came or the deadline passed.
inline Bytes readCount(int fd, size_t count, std::chrono::milliseconds deadline = kDeadline)
{
    Bytes got;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        uint8_t buffer[4096];
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - got.size()));
        if (n <= 0)
            break;
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

// Nothing more arrives within a short look (for "nothing was sent" checks after a sync).
inline bool quiet(int fd, int ms = 50)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 0;
}

class PtyPair {
public:
    PtyPair()
    {
        termios raw{};
        cfmakeraw(&raw);
        char name[256];
        if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        path_ = name;
    }
    ~PtyPair()
    {
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return path_; }
    int master() const { return master_; }
    int slave() const { return slave_; }
    void closeMaster()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }
    // Gives up the test's own slave descriptor (when the port takes it over).
    int releaseSlave()
    {
        const int fd = slave_;
        slave_ = -1;
        return fd;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// A listening UNIX-domain socket in a fresh directory, standing for a named pipe's server.
class PipeServer {
public:
    explicit PipeServer(int type = SOCK_STREAM)
    {
        char dir[] = "/tmp/kxpipeXXXXXX";
        if (!::mkdtemp(dir))
            throw std::runtime_error("mkdtemp failed");
        dir_ = dir;
        path_ = dir_ + "/pipe";
        listener_ = ::socket(AF_UNIX, type, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path_.c_str());
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0)
            throw std::runtime_error("pipe server failed");
    }
    ~PipeServer()
    {
        if (peer_ >= 0)
            ::close(peer_);
        ::close(listener_);
        ::unlink(path_.c_str());
        ::rmdir(dir_.c_str());
    }
    const std::string& path() const { return path_; }
    // The server's side of the first connection.
    int accept()
    {
        if (peer_ < 0)
            peer_ = ::accept(listener_, nullptr, nullptr);
        return peer_;
    }
    void closePeer()
    {
        if (peer_ >= 0)
            ::close(peer_);
        peer_ = -1;
    }

private:
    std::string dir_, path_;
    int listener_ = -1;
    int peer_ = -1;
};

} // namespace porttest
