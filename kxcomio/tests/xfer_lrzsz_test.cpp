// XModem and YModem against lrzsz (sx/rx, sb/rb) in both directions: over a pty pair made by
// socat, and over loopback TCP through socat with our side on a pty. Files are compared byte
// for byte; YModem names, sizes and times must arrive.
#include "xfer_pty_peer.h"

#include "frame/settings.h"
#include "xfer/frame.h"

#include <csignal>
#include <fstream>
#include <future>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

using namespace xfertest;
namespace fs = std::filesystem;

namespace {

bool lrzszInstalled()
{
    return access("/usr/bin/sx", X_OK) == 0 && access("/usr/bin/rb", X_OK) == 0 && access("/usr/bin/socat", X_OK) == 0;
}

pid_t spawnShell(const std::string& command)
{
    pid_t pid = 0;
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    return pid;
}

// Waits for a child with a deadline; ends it (by its pid) when it overruns. Exit code or -1.
int waitChild(pid_t pid, int seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool waitForPath(const std::string& path, int seconds = 10)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (access(path.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int freeTcpPort()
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

// The link between lrzsz and our port: socat makes it; lrzsz runs on the far side.
class LrzszLink {
public:
    LrzszLink(Link kind, const TempDir& dir) : kind_(kind), dir_(dir) { }
    ~LrzszLink()
    {
        for (pid_t pid : {peer_, relay_, listener_})
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitChild(pid, 5);
            }
    }

    // Starts the peer command (run in workDir) and returns our side's port name.
    std::string start(const std::string& peerCommand, const std::string& workDir)
    {
        // Fresh names for every link: a relay that is still going away keeps its own.
        static int serial = 0;
        std::string tag = std::to_string(++serial);
        std::string ours = dir_ / ("ours" + tag);
        std::string log = dir_ / ("peer" + tag + ".log");
        if (kind_ == Link::Pty) {
            std::string theirs = dir_ / ("theirs" + tag);
            relay_ = spawnShell("exec socat PTY,raw,echo=0,link=" + theirs + " PTY,raw,echo=0,link=" + ours);
            EXPECT_TRUE(waitForPath(theirs) && waitForPath(ours));
            peer_ =
                spawnShell("cd '" + workDir + "' && exec " + peerCommand + " <" + theirs + " >" + theirs + " 2>" + log);
        } else {
            int port = freeTcpPort();
            std::string addr = "127.0.0.1:" + std::to_string(port);
            listener_ = spawnShell("cd '" + workDir + "' && exec socat TCP-LISTEN:" + std::to_string(port) +
                                   ",bind=127.0.0.1,reuseaddr SYSTEM:'exec " + peerCommand + " 2>" + log + "',nofork");
            relay_ = spawnShell("exec socat PTY,raw,echo=0,link=" + ours + " TCP:" + addr + ",retry=50,interval=0.1");
            EXPECT_TRUE(waitForPath(ours));
        }
        return ours;
    }

    // The peer's exit code once it is done (-1 when it overran).
    int finish(int seconds = 60)
    {
        pid_t pid = kind_ == Link::Pty ? peer_ : listener_;
        int code = waitChild(pid, seconds);
        (kind_ == Link::Pty ? peer_ : listener_) = 0;
        return code;
    }

private:
    Link kind_;
    const TempDir& dir_;
    pid_t peer_ = 0;
    pid_t relay_ = 0;
    pid_t listener_ = 0;
};

class LrzszTest : public ::testing::TestWithParam<Link> {
protected:
    void SetUp() override
    {
        if (!lrzszInstalled())
            GTEST_SKIP() << "lrzsz or socat is not installed";
        fs::create_directory(dir / "mine");
        fs::create_directory(dir / "theirs-files");
        ctl = control(log);
        saved = kxcomio::librarySettings();
        auto utc = saved;
        utc.utcYModem = true; // lrzsz puts true UTC times in its headers
        kxcomio::replaceLibrarySettings(utc);
        // Real time-outs: lrzsz on a pty can stall for seconds after an ACK (it flushes its
        // input), and shortened waits would give up on it.
    }
    void TearDown() override
    {
        if (port != nullptr)
            CommClose(port);
        kxcomio::replaceLibrarySettings(saved);
    }

    CommPort* openOurs(LrzszLink& link, const std::string& command, const std::string& cwd)
    {
        std::string name = link.start(command, cwd);
        port = CommOpen2(name.c_str());
        EXPECT_NE(port, nullptr) << "error " << Comm_Err(nullptr);
        return port;
    }

    // The received XModem copy: the original, then SUB fill to the end of its last block.
    static void expectPaddedCopy(const Bytes& original, const Bytes& copy)
    {
        ASSERT_GE(copy.size(), original.size());
        EXPECT_TRUE(std::equal(original.begin(), original.end(), copy.begin()));
        EXPECT_LT(copy.size() - original.size(), 1024u);
        EXPECT_TRUE(std::all_of(copy.begin() + static_cast<long>(original.size()), copy.end(),
                                [](uint8_t b) { return b == 0x1A; }));
    }

    TempDir dir;
    StatusLog log;
    XferControl ctl{};
    CommPort* port = nullptr;
    kxcomio::LibrarySettings saved;
};

std::string allTexts(const StatusLog& log)
{
    std::string text;
    for (const std::string& t : log.texts)
        text += t + "\n";
    return text;
}

struct XModemCase {
    const char* label;
    const char* peerOption; // rx / sx option
    bool large;
};

const XModemCase kXModemCases[] = {
    {"checksum", "", false},
    {"crc", "-c", false},
    {"onek", "-c", true},
};

TEST_P(LrzszTest, XModemOurSenderToRx)
{
    // On a pty rx throws away its input right after each ACK, so a block that follows the
    // ACK quickly is lost now and then; rx asks again with NAK after its time-out and the
    // block goes again. Its EOT can be lost the same way, and the ACK to EOT as rx exits.
    for (const XModemCase& c : kXModemCases) {
        SCOPED_TRACE(c.label);
        Bytes data = pattern(70000 + 37, 11);
        writeFile(dir / "mine/out.bin", data);
        LrzszLink link(GetParam(), dir);
        if (openOurs(link, std::string("rx ") + c.peerOption + " copy.bin", dir / "theirs-files") == nullptr)
            return;
        std::string path = dir / "mine/out.bin";
        EXPECT_EQ(XferSendXModem(port, path.c_str(), c.large, &ctl), 0) << allTexts(log);
        EXPECT_EQ(link.finish(), 0);
        expectPaddedCopy(data, readFile(dir / "theirs-files/copy.bin"));
        EXPECT_TRUE(log.has(std::string(c.label) == "checksum" ? XFMSG_BEGIN_XMODEM : XFMSG_BEGIN_XMODEM_CRC));
        CommClose(port);
        port = nullptr;
        fs::remove(dir / "theirs-files/copy.bin");
    }
}

TEST_P(LrzszTest, XModemSxToOurReceiver)
{
    struct Case {
        const char* label;
        const char* option;
        bool large;
    } cases[] = {{"crc", "", false}, {"onek", "-k", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes data = pattern(50000 + 3, 12);
        writeFile(dir / "theirs-files/in.bin", data);
        LrzszLink link(GetParam(), dir);
        if (openOurs(link, std::string("sx ") + c.option + " in.bin", dir / "theirs-files") == nullptr)
            return;
        std::string path = dir / "mine/in.bin";
        EXPECT_EQ(XferReceiveXModem(port, path.c_str(), c.large, &ctl), 0) << allTexts(log);
        EXPECT_EQ(link.finish(), 0);
        expectPaddedCopy(data, readFile(path));
        CommClose(port);
        port = nullptr;
    }
}

TEST_P(LrzszTest, XModemEmptyFileFromSx)
{
    // sx answers the request for an empty file with EOT at once.
    writeFile(dir / "theirs-files/empty.bin", Bytes{});
    writeFile(dir / "mine/empty.bin", pattern(300)); // replaced by the empty copy
    LrzszLink link(GetParam(), dir);
    if (openOurs(link, "sx empty.bin", dir / "theirs-files") == nullptr)
        return;
    std::string path = dir / "mine/empty.bin";
    EXPECT_EQ(XferReceiveXModem(port, path.c_str(), 0, &ctl), 0) << allTexts(log);
    EXPECT_EQ(link.finish(), 0);
    EXPECT_TRUE(readFile(path).empty());
}

TEST_P(LrzszTest, YModemSbNameWithBlanksKeepsNameAndSize)
{
    Bytes data = pattern(4000, 21);
    writeFile(dir / "theirs-files/name with spaces.txt", data);
    // A script keeps the quoting away from socat's own address syntax.
    std::ofstream(dir / "sb-blanks.sh") << "exec sb \"name with spaces.txt\"\n";
    LrzszLink link(GetParam(), dir);
    if (openOurs(link, "sh " + dir / "sb-blanks.sh", dir / "theirs-files") == nullptr)
        return;
    std::string into = dir / "mine";
    EXPECT_EQ(XferReceiveYModem(port, 0, 0, into.c_str(), &ctl), 0) << allTexts(log);
    EXPECT_EQ(link.finish(), 0);
    EXPECT_EQ(readFile(dir / "mine/name with spaces.txt"), data) << "fill cut to the size";
    EXPECT_FALSE(fs::exists(dir / "mine/name"));
}

TEST_P(LrzszTest, YModemGFromSbEndsWellWhenItsClosingHeaderIsLost)
{
    // In G mode sb writes its closing header and exits at once; its exit-time flush often
    // drops that block. Every file is complete by then, so the transfer succeeds.
    std::vector<std::pair<std::string, size_t>> files = {{"g1.bin", 5000}, {"g2.bin", 30000}};
    std::string names;
    for (const auto& [name, size] : files) {
        writeFile(dir / "theirs-files/" + name, pattern(size, static_cast<uint32_t>(size)));
        names += " " + name;
    }
    LrzszLink link(GetParam(), dir);
    if (openOurs(link, "sb -k" + names, dir / "theirs-files") == nullptr)
        return;
    std::string into = dir / "mine";
    EXPECT_EQ(XferReceiveYModem(port, 0, 1, into.c_str(), &ctl), 0) << allTexts(log);
    EXPECT_EQ(link.finish(), 0);
    for (const auto& [name, size] : files)
        EXPECT_EQ(readFile(dir / "mine/" + name), pattern(size, static_cast<uint32_t>(size))) << name;
}

TEST_P(LrzszTest, YModemSbToOurReceiverWithNamesSizesAndTimes)
{
    struct File {
        std::string name;
        size_t size;
        time_t mtime;
    } files[] = {{"first.txt", 2900, 1500000000},
                 {"second.bin", 70000, 1600000000},
                 {"empty.dat", 0, 1400000000},
                 {"exact.bin", 4096, 1650000000}};
    std::string names;
    for (const File& f : files) {
        writeFile(dir / "theirs-files/" + f.name, pattern(f.size, static_cast<uint32_t>(f.size)));
        struct timespec times[2] = {{0, UTIME_OMIT}, {f.mtime, 0}};
        utimensat(AT_FDCWD, (dir / "theirs-files/" + f.name).c_str(), times, 0);
        names += " " + f.name;
    }
    LrzszLink link(GetParam(), dir);
    if (openOurs(link, "sb -k" + names, dir / "theirs-files") == nullptr)
        return;
    std::string into = dir / "mine";
    EXPECT_EQ(XferReceiveYModem(port, 0, 0, into.c_str(), &ctl), 0) << allTexts(log);
    EXPECT_EQ(link.finish(), 0);
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        std::string path = dir / "mine/" + f.name;
        EXPECT_EQ(readFile(path), pattern(f.size, static_cast<uint32_t>(f.size)))
            << "the SUB fill is cut to the announced size";
        struct stat st { };
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, f.mtime);
    }
}

TEST_P(LrzszTest, YModemOurSenderToRb)
{
    // On a pty rb throws away its input right after each ACK or request, so a block that
    // follows quickly is lost now and then (the first data block of a file nearly always):
    // the sender sends it again when its answer wait runs out. rb itself asks again with 'C'
    // only after its own wait and a second of quiet reading that eats what comes meanwhile.
    std::string specs;
    std::vector<std::pair<std::string, size_t>> files = {
        {"alpha.txt", 2900}, {"beta.bin", 100000}, {"gamma.bin", 1024}, {"nothing.dat", 0}};
    for (const auto& [name, size] : files) {
        writeFile(dir / "mine/" + name, pattern(size, static_cast<uint32_t>(size + 1)));
        specs += "\"" + dir / "mine/" + name + "\" ";
    }
    struct timespec times[2] = {{0, UTIME_OMIT}, {1555555555, 0}};
    utimensat(AT_FDCWD, (dir / "mine/alpha.txt").c_str(), times, 0);
    LrzszLink link(GetParam(), dir);
    if (openOurs(link, "rb -y", dir / "theirs-files") == nullptr)
        return;
    EXPECT_EQ(XferSendYModem(port, specs.c_str(), XFY_NODIRS, 0, &ctl), 0) << allTexts(log);
    EXPECT_EQ(link.finish(), 0);
    for (const auto& [name, size] : files) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readFile(dir / "theirs-files/" + name), pattern(size, static_cast<uint32_t>(size + 1)));
    }
    struct stat st { };
    ASSERT_EQ(stat((dir / "theirs-files/alpha.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1555555555);
}

TEST_P(LrzszTest, YModemAndZModemTimesAreUtcByDefaultAwayFromUtc)
{
    // lrzsz puts true UTC seconds on the wire; so do we unless told otherwise, whatever the
    // local zone (five hours west of UTC here).
    const char* oldTz = std::getenv("TZ");
    std::string savedTz = oldTz != nullptr ? oldTz : "";
    setenv("TZ", "America/New_York", 1);
    tzset();
    kxcomio::replaceLibrarySettings(kxcomio::LibrarySettings{});
    const time_t mtime = 1500000000;
    auto setTime = [&](const std::string& path) {
        struct timespec times[2] = {{0, UTIME_OMIT}, {mtime, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
    };
    auto timeOf = [](const std::string& path) {
        struct stat st { };
        return stat(path.c_str(), &st) == 0 ? st.st_mtime : time_t{-1};
    };
    struct Protocol {
        const char* name;
        const char* theirSender;
        const char* theirReceiver;
        uint16_t (*receive)(CommPort*, const char* dir, XferControl*);
        uint16_t (*send)(CommPort*, const char* files, XferControl*);
    };
    const Protocol protocols[] = {
        {"ymodem", "sb", "rb -y",
         [](CommPort* p, const char* d, XferControl* c) { return XferReceiveYModem(p, 0, 0, d, c); },
         [](CommPort* p, const char* f, XferControl* c) { return XferSendYModem(p, f, XFY_NODIRS, 0, c); }},
        {"zmodem", "sz", "rz -y",
         [](CommPort* p, const char* d, XferControl* c) { return XferReceiveZModem(p, 0, d, c); },
         [](CommPort* p, const char* f, XferControl* c) { return XferSendZModem(p, f, XFZ_NODIRS, c); }},
    };
    for (const Protocol& protocol : protocols) {
        const std::string theirs = std::string("theirs-") + protocol.name + ".txt";
        const std::string ours = std::string("ours-") + protocol.name + ".txt";
        {
            SCOPED_TRACE(std::string(protocol.theirSender) + " to us");
            writeFile(dir / "theirs-files/" + theirs, pattern(500));
            setTime(dir / "theirs-files/" + theirs);
            LrzszLink link(GetParam(), dir);
            if (openOurs(link, std::string(protocol.theirSender) + " " + theirs, dir / "theirs-files") != nullptr) {
                std::string into = dir / "mine";
                EXPECT_EQ(protocol.receive(port, into.c_str(), &ctl), 0) << allTexts(log);
                EXPECT_EQ(link.finish(), 0);
                EXPECT_EQ(timeOf(dir / "mine/" + theirs), mtime);
                CommClose(port);
                port = nullptr;
            }
        }
        {
            SCOPED_TRACE(std::string("us to ") + protocol.theirReceiver);
            writeFile(dir / "mine/" + ours, pattern(500));
            setTime(dir / "mine/" + ours);
            LrzszLink link(GetParam(), dir);
            if (openOurs(link, protocol.theirReceiver, dir / "theirs-files") != nullptr) {
                std::string spec = "\"" + dir / "mine/" + ours + "\"";
                EXPECT_EQ(protocol.send(port, spec.c_str(), &ctl), 0) << allTexts(log);
                EXPECT_EQ(link.finish(), 0);
                EXPECT_EQ(timeOf(dir / "theirs-files/" + ours), mtime);
                CommClose(port);
                port = nullptr;
            }
        }
    }
    if (oldTz != nullptr)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

INSTANTIATE_TEST_SUITE_P(Links, LrzszTest, ::testing::Values(Link::Pty, Link::Tcp),
                         [](const auto& info) { return info.param == Link::Pty ? "pty" : "tcp"; });

} // namespace
