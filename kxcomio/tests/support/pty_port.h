// A pty pair with the slave side opened as a port (CommOpen2 of its path), for tests that need
// a real serial-like device: the code under test uses the port, the test plays the far end on
// the master side.
#pragma once

#include "kxcomio/port.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kxtest {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::chrono::seconds kGenerousWait{10};

// Waits until a condition holds; false after the deadline.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kGenerousWait)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class PtyPort {
public:
    PtyPort()
    {
        termios raw{};
        cfmakeraw(&raw);
        char name[256] = {};
        int slave = -1;
        if (openpty(&master_, &slave, name, &raw, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        port_ = CommOpen2(name);
        ::close(slave);
        if (port_ == nullptr)
            throw std::runtime_error(std::string("CommOpen2 of the pty failed: ") + std::to_string(Comm_Err(nullptr)));
    }
    ~PtyPort()
    {
        CommClose(port_);
        closeFarEnd();
    }
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    CommPort* port() { return port_; }

    // Sends bytes from the far end to the port.
    void send(const Bytes& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                throw std::runtime_error("write to the far end failed");
            done += static_cast<std::size_t>(n);
        }
    }

    // What the port sent to the far end: waits up to the deadline for `count` bytes.
    Bytes receive(std::size_t count, std::chrono::milliseconds deadline = kGenerousWait)
    {
        Bytes got;
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            std::uint8_t buffer[4096];
            const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - got.size()));
            if (n > 0)
                got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

    // True when the port has sent something the far end has not read yet.
    bool farEndHasInput()
    {
        pollfd p{master_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

    void closeFarEnd()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    CommPort* port_ = nullptr;
};

} // namespace kxtest
