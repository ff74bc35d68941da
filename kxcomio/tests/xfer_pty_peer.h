// The far end of a pty pair, played by a test: our transfer opens the slave side as its
// port, the test reads and writes the master side byte by byte.
#pragma once

#include "kxcomio.h"
#include "check/check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace xfertest {

using Bytes = std::vector<uint8_t>;

class PtyPeer {
public:
    PtyPeer()
    {
        struct termios raw { };
        cfmakeraw(&raw);
        if (openpty(&master_, &slave_, nullptr, &raw, nullptr) != 0)
            ADD_FAILURE() << "openpty failed";
        slavePath_ = ttyname(slave_);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPeer()
    {
        if (master_ >= 0)
            close(master_);
        if (slave_ >= 0)
            close(slave_);
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& portName() const { return slavePath_; }

    // Closes our end as a peer that goes away does: the port's reads then fail (EIO).
    void hangUp()
    {
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }

    // One byte from our side, or -1 when none came within the time.
    int readByte(int timeoutMs = 20000)
    {
        if (!pending_.empty()) {
            int c = pending_.front();
            pending_.erase(pending_.begin());
            return c;
        }
        struct pollfd p {
            master_, POLLIN, 0
        };
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count());
            if (left < 0)
                return -1;
            if (poll(&p, 1, left) > 0) {
                uint8_t buffer[4096];
                ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n > 0) {
                    pending_.assign(buffer, buffer + n);
                    return readByte(0);
                }
            }
        }
    }

    // Reads exactly n bytes (fewer when they stop coming).
    Bytes read(size_t n, int timeoutMs = 20000)
    {
        Bytes out;
        while (out.size() < n) {
            int c = readByte(timeoutMs);
            if (c < 0)
                break;
            out.push_back(static_cast<uint8_t>(c));
        }
        return out;
    }

    // Everything that comes until the line has been quiet for quietMs.
    Bytes drain(int quietMs)
    {
        Bytes out;
        for (int c; (c = readByte(quietMs)) >= 0;)
            out.push_back(static_cast<uint8_t>(c));
        return out;
    }

    // Waits for a particular byte, skipping others; false when it does not come.
    bool expectByte(uint8_t wanted, int timeoutMs = 20000)
    {
        for (int c; (c = readByte(timeoutMs)) >= 0;)
            if (c == wanted)
                return true;
        return false;
    }

    void write(const Bytes& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else {
                struct pollfd p {
                    master_, POLLOUT, 0
                };
                poll(&p, 1, 1000);
            }
        }
    }
    void write(uint8_t byte) { write(Bytes{byte}); }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    Bytes pending_;
};

// An XModem/YModem block as a sender puts it on the wire.
inline Bytes block(uint8_t number, const Bytes& data, bool crc = true)
{
    Bytes out;
    out.push_back(data.size() == 1024 ? 0x02 : 0x01);
    out.push_back(number);
    out.push_back(static_cast<uint8_t>(~number));
    out.insert(out.end(), data.begin(), data.end());
    if (crc) {
        uint16_t value = kxcomio::check::crc16Update(0, data.data(), data.size());
        out.push_back(static_cast<uint8_t>(value >> 8));
        out.push_back(static_cast<uint8_t>(value));
    } else {
        uint8_t sum = 0;
        for (uint8_t b : data)
            sum = static_cast<uint8_t>(sum + b);
        out.push_back(sum);
    }
    return out;
}

inline Bytes pattern(size_t size, uint32_t seed = 1)
{
    Bytes out(size);
    uint32_t x = seed * 2654435761u + 12345;
    for (auto& b : out) {
        x = x * 1103515245u + 12345;
        b = static_cast<uint8_t>(x >> 16);
    }
    return out;
}

inline Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const Bytes& data)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/kxfer-test-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The status messages of one transfer, in order.
struct StatusLog {
    std::vector<uint16_t> messages;
    std::vector<std::string> texts;

    static StatusLog*& current()
    {
        static StatusLog* log = nullptr;
        return log;
    }
    static uint32_t record(uint16_t msg, const void* datum)
    {
        if (StatusLog* log = current()) {
            log->messages.push_back(msg);
            char text[XFER_MSGTEXT_MAX];
            log->texts.push_back(XferMsgText(text, msg, datum));
        }
        return 0;
    }
    bool has(uint16_t msg) const { return std::find(messages.begin(), messages.end(), msg) != messages.end(); }
    uint16_t last() const { return messages.empty() ? 0xEEEE : messages.back(); }
};

// A control record that logs statuses and never aborts.
inline XferControl control(StatusLog& log)
{
    StatusLog::current() = &log;
    XferControl c{};
    c.pfnStatus = &StatusLog::record;
    c.pfnAbortCheck = [] { return uint32_t{0}; };
    c.usPriorityClass = 2;
    return c;
}

} // namespace xfertest
