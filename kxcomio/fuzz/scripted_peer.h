// The far end of a port for fuzz targets that run a whole transfer engine. The peer waits for
// the engine's first bytes (a receiver's 'C' or ZRINIT, a sender's ZRQINIT: every engine
// clears its input before it speaks first), then sends the fuzz input followed by a tail that
// makes the engine give up at once (a run of cancel bytes). Whenever the engine speaks again
// the tail is sent again, as the engine may have cleared its input meanwhile: without it each
// retry after the input ran out would wait for its time-out. Everything the engine sends is
// read and dropped on the peer's thread, so the engine never blocks on a full socket.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "kxcomio.h"

class ScriptedPeer {
public:
    ScriptedPeer(const uint8_t* script, size_t size, uint8_t tailByte, size_t tailLength)
        : bytes_(script, script + size), tail_(tailLength, tailByte)
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return;
        far_ = ends[1];
        // The whole script fits the socket at once, so the peer never waits for the engine.
        int room = static_cast<int>(bytes_.size() + tail_.size()) + 65536;
        ::setsockopt(far_, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
        ::setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        port_ = CommReOpen(static_cast<uint32_t>(ends[0]), 0);
        if (!port_) {
            ::close(ends[0]);
            return;
        }
        peer_ = std::thread([this] { run(); });
    }

    ~ScriptedPeer()
    {
        if (port_)
            CommClose(port_);
        if (peer_.joinable())
            peer_.join();
        if (far_ >= 0)
            ::close(far_);
    }

    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    CommPort* port() const { return port_; }

private:
    void run()
    {
        char sink[4096];
        bool scriptSent = false;
        while (::read(far_, sink, sizeof sink) > 0) {
            if (!scriptSent)
                sendAll(bytes_);
            scriptSent = true;
            // Never waits: a tail that does not fit is not needed, the engine has input.
            (void)!::send(far_, tail_.data(), tail_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }

    void sendAll(const std::vector<uint8_t>& bytes)
    {
        for (size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(far_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> tail_;
    int far_ = -1;
    CommPort* port_ = nullptr;
    std::thread peer_;
};

// The abort check of an engine under fuzzing: never asks to stop.
inline uint32_t neverAbort() { return 0; }
