// Helpers of the ZModem tests: a control record that records what the transfer reports and
// answers its questions, temporary folders and files, lrzsz on the far side of a link made by
// socat, and a scripted ZModem peer on the master side of a pty.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kxcomio.h"
#include "xfer/zframe_header.h"
#include "xfer/zframe_subpacket.h"

extern char** environ;

namespace zmtest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using namespace kxcomio::zm;

inline bool lrzszInstalled()
{
    return access("/usr/bin/sz", X_OK) == 0 && access("/usr/bin/rz", X_OK) == 0 && access("/usr/bin/socat", X_OK) == 0;
}

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/kx-zmodem-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path_); }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline Bytes randomBytes(size_t size, uint32_t seed)
{
    Bytes out(size);
    std::mt19937 rng(seed);
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        uint32_t v = rng();
        std::memcpy(&out[i], &v, 4);
    }
    for (; i < size; ++i)
        out[i] = uint8_t(rng());
    return out;
}

inline void writeFile(const std::string& path, const Bytes& data)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

inline Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file under dir, as paths relative to it.
inline std::vector<std::string> listTree(const std::string& dir)
{
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir))
        out.push_back(fs::relative(e.path(), dir));
    std::sort(out.begin(), out.end());
    return out;
}

// The caller's control record with what the transfer reports; the callbacks find it through
// XF_PASSCONTEXT, so tests may run transfers side by side.
struct Transfer {
    XferControl ctl{};
    std::vector<uint16_t> messages;
    std::vector<uint32_t> numbers;  // datum of 6, 8 and 10
    std::vector<std::string> names; // file names of 12, 14, 26, 4097
    std::vector<std::string> askedExists;
    uint32_t existsAnswer = 0;
    uint64_t abortAtBytes = 0;         // abort (with cancel) once this many bytes were received
    std::atomic<bool> abortNow{false}; // set by another thread: abort with cancel
    uint32_t lastCount = 0;
    // A test's generous deadline: past it the transfer is aborted without the cancel sequence,
    // so that a transfer that would wait long does not hold the test (it shows as 288).
    std::chrono::steady_clock::time_point giveUpAt{};

    Transfer()
    {
        // Registered in the short form; under XF_PASSCONTEXT they are called with the record.
        ctl.pfnStatus = reinterpret_cast<PFNXFERSTATUS>(reinterpret_cast<void (*)()>(&onStatus));
        ctl.pfnAbortCheck = reinterpret_cast<PFNXFERABORTCHECK>(reinterpret_cast<void (*)()>(&onAbort));
        ctl.pfnFileExists = reinterpret_cast<PFNXFERFILEEXISTS>(reinterpret_cast<void (*)()>(&onExists));
        ctl.fsFlags = XF_PASSCONTEXT;
        ctl.usPriorityClass = 2;
    }
    Transfer(const Transfer&) = delete;

    bool has(uint16_t msg) const { return std::find(messages.begin(), messages.end(), msg) != messages.end(); }
    size_t countOf(uint16_t msg) const { return size_t(std::count(messages.begin(), messages.end(), msg)); }
    uint16_t last() const { return messages.empty() ? 0xEEEE : messages.back(); }

    static uint32_t onStatus(uint16_t msg, const void* datum, XferControl* c)
    {
        auto* t = reinterpret_cast<Transfer*>(c);
        t->messages.push_back(msg);
        switch (msg) {
        case XFMSG_TX_BYTES:
        case XFMSG_RETRY_PACKET:
        case XFMSG_RX_BYTES:
            t->numbers.push_back(*static_cast<const uint32_t*>(datum));
            if (msg == XFMSG_RX_BYTES)
                t->lastCount = t->numbers.back();
            break;
        case XFMSG_TX_FILE_ENTRY: t->names.push_back(static_cast<const XferFileEntry*>(datum)->pszName); break;
        case XFMSG_RX_FILE_INFO: t->names.push_back(static_cast<const XferFileInfo*>(datum)->pszName); break;
        case XFMSG_SKIPPED:
        case XFMSG_CANNOT_OPEN: t->names.push_back(static_cast<const char*>(datum)); break;
        default: break;
        }
        return 0;
    }
    static uint32_t onAbort(XferControl* c)
    {
        auto* t = reinterpret_cast<Transfer*>(c);
        if (t->giveUpAt != std::chrono::steady_clock::time_point{} && std::chrono::steady_clock::now() > t->giveUpAt)
            return 2;
        if (t->abortNow)
            return 1;
        return t->abortAtBytes && t->lastCount >= t->abortAtBytes ? 1 : 0;
    }
    static uint32_t onExists(const char* path, XferControl* c)
    {
        auto* t = reinterpret_cast<Transfer*>(c);
        t->askedExists.push_back(path);
        return t->existsAnswer;
    }
};

inline pid_t spawnShell(const std::string& command)
{
    pid_t pid = 0;
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    return pid;
}

// Exit code of a child, or -1 when it overran the deadline (it is then ended, by its pid).
inline int waitChild(pid_t pid, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

inline bool waitForPath(const std::string& path, int seconds = 10)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (access(path.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline int freeTcpPort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

enum class Link { Pty, Tcp };

inline std::string linkName(const ::testing::TestParamInfo<Link>& info)
{
    return info.param == Link::Pty ? "Pty" : "Tcp";
}

// lrzsz on the far side of a link made by socat: a pty pair, or loopback TCP with lrzsz on
// the socket itself and our side on a pty that socat relays to TCP.
class LrzszPeer {
public:
    LrzszPeer(Link kind, const TempDir& dir) : kind_(kind), dir_(dir) { }
    ~LrzszPeer()
    {
        for (pid_t* pid : {&peer_, &relay_})
            if (*pid > 0) {
                kill(*pid, SIGTERM);
                waitChild(*pid, 5);
            }
    }

    // Starts the command in workDir; returns the name of the port our side opens.
    std::string start(const std::string& command, const std::string& workDir)
    {
        const std::string ours = dir_ / "ours-tty";
        const std::string log = dir_ / "peer.log";
        if (kind_ == Link::Pty) {
            const std::string theirs = dir_ / "theirs-tty";
            relay_ = spawnShell("exec socat PTY,raw,echo=0,link=" + theirs + " PTY,raw,echo=0,link=" + ours);
            EXPECT_TRUE(waitForPath(theirs) && waitForPath(ours));
            peer_ = spawnShell("cd '" + workDir + "' && exec " + command + " <" + theirs + " >" + theirs + " 2>" + log);
        } else {
            const int port = freeTcpPort();
            peer_ = spawnShell("cd '" + workDir + "' && exec socat TCP-LISTEN:" + std::to_string(port) +
                               ",bind=127.0.0.1,reuseaddr SYSTEM:'exec " + command + " 2>" + log + "',nofork");
            relay_ = spawnShell("exec socat PTY,raw,echo=0,link=" + ours + " TCP:127.0.0.1:" + std::to_string(port) +
                                ",retry=100,interval=0.05");
            EXPECT_TRUE(waitForPath(ours));
        }
        return ours;
    }

    // Sends the peer (not the relay) a signal: the link stays up with nobody on the far side.
    void signalPeer(int sig)
    {
        if (peer_ > 0)
            ::kill(peer_, sig);
    }

    // The peer's exit code once it ended (-1 when it overran).
    int finish(int seconds = 60)
    {
        int code = waitChild(peer_, seconds);
        peer_ = 0;
        return code;
    }

private:
    Link kind_;
    const TempDir& dir_;
    pid_t peer_ = 0;
    pid_t relay_ = 0;
};

struct PeerHeader {
    ZHeader header;
    bool crc32 = false;
    bool checkOk = false;
};

// A ZModem peer played by the test on the master side of a pty; our transfer opens the slave.
class ScriptedPeer {
public:
    ScriptedPeer()
    {
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&master_, &slave_, nullptr, &raw, nullptr) != 0)
            ADD_FAILURE() << "openpty";
        slavePath_ = ttyname(slave_);
    }
    // Plays the peer on a descriptor the test already has (the accepted end of a loopback
    // connection); the peer owns it from now on.
    explicit ScriptedPeer(int fd) : master_(fd) { }
    ~ScriptedPeer()
    {
        hangUp();
        if (slave_ >= 0)
            close(slave_);
    }
    const std::string& portName() const { return slavePath_; }

    // The far end goes away: the pty's master or the connection is closed.
    void hangUp()
    {
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }

    void write(const Bytes& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += size_t(n);
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                break; // our side has gone
        }
    }
    void write(std::span<const uint8_t> bytes) { write(Bytes(bytes.begin(), bytes.end())); }

    void sendHex(const ZHeader& h) { write(encodeHexHeader(h).span()); }
    void sendBinary(const ZHeader& h, bool crc32)
    {
        ZEscaper esc;
        write(crc32 ? encodeBinaryHeader32(h, esc).span() : encodeBinaryHeader16(h, esc).span());
    }
    void sendSubpacket(const Bytes& data, uint8_t end, bool crc32)
    {
        ZEscaper esc;
        Bytes out(2 * data.size() + 1);
        out.resize(escapeSubpacketBody(data, esc, out.data()));
        auto trailer = encodeSubpacketTrailer(end, subpacketCheck(data, end, crc32), crc32, esc);
        out.insert(out.end(), trailer.span().begin(), trailer.span().end());
        write(out);
    }

    // The next header from our side (skipping anything before it), or nothing by the deadline.
    std::optional<PeerHeader> readHeader(int timeoutMs = 20000)
    {
        ZHeaderReader r;
        r.reset(true, false, 4000);
        const auto deadline = now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (in_.empty()) {
                if (now() >= deadline)
                    return std::nullopt;
                fill(50);
                continue;
            }
            in_.erase(in_.begin(), in_.begin() + long(r.feed(in_)));
            if (!r.done())
                continue;
            if (r.outcome() == ZHeaderReader::Outcome::Header)
                return PeerHeader{r.header(), r.crc32(), checkHeader(r.header(), r.crc32()) == 0};
            r.reset(true, false, 4000);
        }
    }

    // A header of the given type, skipping others; nothing by the deadline.
    std::optional<PeerHeader> expectHeader(uint8_t type, int timeoutMs = 20000)
    {
        const auto deadline = now() + std::chrono::milliseconds(timeoutMs);
        while (now() < deadline) {
            auto h = readHeader(int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now()).count()));
            if (h && h->header.type == type)
                return h;
        }
        return std::nullopt;
    }

    struct Subpacket {
        int status;
        Bytes data;
        uint8_t end;
    };
    Subpacket readSubpacket(bool crc32, int timeoutMs = 20000)
    {
        Bytes buf(kMaxSubpacket);
        ZSubpacketReader r;
        r.reset(buf.data(), crc32, false, 4000);
        const auto deadline = now() + std::chrono::milliseconds(timeoutMs);
        while (!r.done()) {
            if (in_.empty()) {
                if (now() >= deadline)
                    break;
                fill(50);
                continue;
            }
            in_.erase(in_.begin(), in_.begin() + long(r.feed(in_)));
        }
        if (!r.done())
            return {kZDataTimeout, {}, 0};
        buf.resize(r.count());
        return {r.status(), buf, r.frameEnd()};
    }

    // Everything that arrives until the line is quiet for quietMs.
    Bytes drain(int quietMs)
    {
        while (fill(quietMs)) {
        }
        Bytes out;
        out.swap(in_);
        return out;
    }

private:
    static std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
    bool fill(int timeoutMs)
    {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        uint8_t buf[65536];
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            return false;
        in_.insert(in_.end(), buf, buf + n);
        return true;
    }

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    Bytes in_;
};

} // namespace zmtest
