// A file past 4 GiB from sz to our receiver over loopback TCP, and from our sender to our
// receiver: ZModem positions are 32 bits on the line, so both sides count the wraps while
// data comes in order. The source is a
// sparse file with marks around each 4 GiB boundary and at its end; the received file must
// have the whole length and the marks in place. Needs about 5 GB of disk for the received
// copy: it runs only with at least 12 GB free. It takes minutes on two busy cores: it runs in
// ordinary builds, not under a sanitizer (where it would take most of an hour), and
// KX_LONG_TESTS=0 or 1 turns it off or on whatever the build.
#include <sys/statvfs.h>

#include <cstdlib>
#include <future>

#include "zmodem_support.h"
#include "xfer/frame.h"

using namespace zmtest;

namespace {

constexpr uint64_t kSize = 4509925376ull; // 4 GiB + 215 MB
constexpr uint64_t kFreeNeeded = 12ull << 30;

struct Mark {
    uint64_t at;
    std::string text;
};

const std::vector<Mark>& marks()
{
    static const std::vector<Mark> m = {
        {0, "first bytes"},
        {(1ull << 32) - 6, "across 4 GiB"},
        {kSize - 9, "last mark"},
    };
    return m;
}

uint64_t freeBytes(const std::string& path)
{
    struct statvfs fs { };
    if (statvfs(path.c_str(), &fs) != 0)
        return 0;
    return uint64_t(fs.f_bavail) * fs.f_frsize;
}

bool longTestsWanted()
{
    if (const char* wanted = std::getenv("KX_LONG_TESTS"))
        return std::string(wanted) == "1";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    return true;
#endif
}

class ZModemLargeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!lrzszInstalled())
            GTEST_SKIP() << "lrzsz or socat is not installed";
        if (!longTestsWanted())
            GTEST_SKIP() << "skipped: a long test (minutes); KX_LONG_TESTS=1 runs it in this build";
        if (freeBytes(dir.path()) < kFreeNeeded)
            GTEST_SKIP() << "skipped: fewer than 12 GB free in " << dir.path();
        fs::create_directory(dir / "theirs");
        fs::create_directory(dir / "ours");
        std::ofstream out(source(), std::ios::binary);
        for (const Mark& m : marks()) {
            out.seekp(std::streamoff(m.at));
            out.write(m.text.data(), std::streamsize(m.text.size()));
        }
    }

    std::string source() const { return dir / "theirs/big.bin"; }

    static void expectWhole(const std::string& got)
    {
        ASSERT_EQ(fs::file_size(got), kSize) << "not cut to the size modulo 4 GiB";
        std::ifstream in(got, std::ios::binary);
        for (const Mark& m : marks()) {
            SCOPED_TRACE(m.text);
            std::string text(m.text.size(), '\0');
            in.seekg(std::streamoff(m.at));
            in.read(text.data(), std::streamsize(text.size()));
            EXPECT_EQ(text, m.text);
        }
    }

    TempDir dir;
};

TEST_F(ZModemLargeFile, SzToOurReceiverPastFourGibibytesOverTcp)
{
    ASSERT_EQ(fs::file_size(source()), kSize);
    LrzszPeer peer(Link::Tcp, dir);
    CommPort* port = CommOpen2(peer.start("sz -q big.bin", dir / "theirs").c_str());
    ASSERT_NE(port, nullptr);
    Transfer t;
    EXPECT_EQ(XferReceiveZModem(port, 0, (dir / "ours").c_str(), &t.ctl), 0);
    EXPECT_EQ(peer.finish(600), 0);
    CommClose(port);
    EXPECT_EQ(t.last(), XFMSG_SUCCESS);
    expectWhole(dir / "ours/big.bin");
}

// Our sender to our receiver, each on one end of a loopback TCP connection that socat
// relays from a pty.
TEST_F(ZModemLargeFile, OurSenderToOurReceiverPastFourGibibytesOverTcp)
{
    const int tcp = freeTcpPort();
    const std::string a = dir / "a-tty", b = dir / "b-tty";
    const pid_t listener = spawnShell("exec socat PTY,raw,echo=0,link=" + a + " TCP-LISTEN:" + std::to_string(tcp) +
                                      ",bind=127.0.0.1,reuseaddr");
    const pid_t connector = spawnShell("exec socat PTY,raw,echo=0,link=" + b + " TCP:127.0.0.1:" + std::to_string(tcp) +
                                       ",retry=100,interval=0.05");
    ASSERT_TRUE(waitForPath(a) && waitForPath(b));
    CommPort* from = CommOpen2(a.c_str());
    CommPort* to = CommOpen2(b.c_str());
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    Transfer sent, received;
    auto receiving =
        std::async(std::launch::async, [&] { return XferReceiveZModem(to, 0, (dir / "ours").c_str(), &received.ctl); });
    const std::string list = "\"" + source() + "\"";
    EXPECT_EQ(XferSendZModem(from, list.c_str(), XFZ_NODIRS, &sent.ctl), 0);
    EXPECT_EQ(receiving.get(), 0);
    CommClose(from);
    CommClose(to);
    for (pid_t pid : {listener, connector}) {
        kill(pid, SIGTERM);
        waitChild(pid, 5);
    }
    EXPECT_EQ(received.last(), XFMSG_SUCCESS);
    expectWhole(dir / "ours/big.bin");
}

} // namespace
