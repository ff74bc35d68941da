// kxfer: its command line, its progress line, and whole runs of the program against lrzsz
// over a pty pair made by socat.
#include "options.h"
#include "progress.h"
#include "support/child_process.h"

#include "kxcomio/xfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

kxfer::ParseResult parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "kxfer");
    return kxfer::parseOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()));
}

TEST(KxferOptions, AcceptsWhatPeopleType)
{
    auto r = parse({"send", "-l", "/dev/ttyS0", "-p", "ymodem", "-s", "115200", "a", "b c"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.direction, kxfer::Direction::Send);
    EXPECT_EQ(r.options.protocol, kxfer::Protocol::YModem);
    EXPECT_EQ(r.options.speed, 115200u);
    EXPECT_EQ(r.options.files, (std::vector<std::string>{"a", "b c"}));

    r = parse({"receive", "--port", "AF_INET:host:23", "--dir", "/tmp", "--exists", "resume"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.protocol, kxfer::Protocol::ZModem);
    EXPECT_EQ(r.options.exists, kxfer::ExistsAnswer::Resume);
    EXPECT_EQ(r.options.directory, "/tmp");

    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_TRUE(parse({"send", "-h"}).help);
}

TEST(KxferOptions, RefusesWhatCannotWork)
{
    const std::vector<std::vector<const char*>> wrong = {
        {},
        {"fetch", "-l", "p", "f"},
        {"send", "f"},                                          // no port
        {"send", "-l", "p"},                                    // nothing to send
        {"send", "-l", "p", "-p", "xmodem", "a", "b"},          // XModem: one file
        {"receive", "-l", "p", "-p", "xmodem"},                 // XModem needs a target
        {"receive", "-l", "p", "-p", "ymodem", "name"},         // batch takes names from sender
        {"receive", "-l", "p", "-p", "ascii", "x"},             // ascii only sends
        {"receive", "-l", "p", "-p", "ymodem", "-e", "resume"}, // only ZModem resumes
        {"send", "-l", "p", "-p", "kermit", "f"},
        {"send", "-l", "p", "-s", "fast", "f"},
        {"send", "-l", "p", "--bogus", "f"},
    };
    for (const auto& args : wrong) {
        std::string line;
        for (const char* a : args)
            line += std::string(a) + " ";
        SCOPED_TRACE(line);
        auto r = parse(args);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.help);
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(KxferProgress, LineShowsNameBytesPercentRateAndTimeLeft)
{
    EXPECT_EQ(kxfer::Progress::formatLine("report.pdf", 512 * 1024, 1024 * 1024, 2.0),
              "report.pdf                         524288  50%      256.0 KB/s  00:02 left");
    EXPECT_NE(kxfer::Progress::formatLine("x", 10, 0, 0).find("10 bytes"), std::string::npos);
}

TEST(KxferProgress, FollowsStatusMessages)
{
    std::FILE* out = std::tmpfile();
    kxfer::Progress progress(out, false, 1024);
    char name[] = "/srv/in/data.bin";
    char info[] = "4096 0";
    XferFileInfo file{name, info};
    auto t0 = kxfer::Progress::Clock::now();
    progress.onStatus(XFMSG_RX_FILE_INFO, &file, t0);
    uint16_t block = 3;
    progress.onStatus(XFMSG_RX_BLOCK, &block, t0 + std::chrono::seconds(1));
    EXPECT_EQ(progress.bytes(), 2048u);
    EXPECT_NE(progress.lastLine().find("data.bin"), std::string::npos);
    EXPECT_NE(progress.lastLine().find(" 50%"), std::string::npos);
    progress.onStatus(XFMSG_REMOTE_CANCEL, nullptr, t0 + std::chrono::seconds(2));
    std::fflush(out);
    std::rewind(out);
    char text[1024] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    EXPECT_NE(std::string(text, n).find("kxfer: Remote cancelled.\n"), std::string::npos);
}

TEST(KxferProgress, RecoveredTimeOutKeepsTheFileLineGoingToItsEnd)
{
    std::FILE* out = std::tmpfile();
    kxfer::Progress progress(out, false, 1024);
    char name[] = "data.bin";
    char info[] = "4096 0";
    XferFileEntry entry{};
    entry.pszName = name;
    entry.pszInfo = info;
    auto t0 = kxfer::Progress::Clock::now();
    progress.onStatus(XFMSG_TX_FILE_ENTRY, &entry, t0);
    progress.onStatus(XFMSG_SENDER_TIMEOUT, nullptr, t0 + std::chrono::seconds(10));
    uint16_t block = 5;
    progress.onStatus(XFMSG_TX_BLOCK, &block, t0 + std::chrono::seconds(11));
    progress.onStatus(XFMSG_SUCCESS, nullptr, t0 + std::chrono::seconds(12));
    std::fflush(out);
    std::rewind(out);
    char text[2048] = {};
    std::string shown(text, std::fread(text, 1, sizeof text - 1, out));
    std::fclose(out);
    const size_t timeout = shown.find("kxfer: Sender timed out");
    ASSERT_NE(timeout, std::string::npos) << shown;
    EXPECT_NE(shown.find("100%", timeout), std::string::npos) << shown;
}

// ---- whole runs --------------------------------------------------------------------------

using kxfertest::spawnShell;
using kxfertest::waitChild;

class KxferRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access("/usr/bin/socat", X_OK) != 0 || access("/usr/bin/rb", X_OK) != 0)
            GTEST_SKIP() << "socat or lrzsz missing";
        char pattern[] = "/tmp/kxfer-run-XXXXXX";
        dir = mkdtemp(pattern);
        fs::create_directory(dir + "/ours");
        fs::create_directory(dir + "/theirs");
        relay = spawnShell("exec socat PTY,raw,echo=0,link=" + dir + "/a PTY,raw,echo=0,link=" + dir + "/b");
        for (int i = 0; i < 500 && !(fs::exists(dir + "/a") && fs::exists(dir + "/b")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    void TearDown() override
    {
        if (relay > 0) {
            kill(relay, SIGTERM);
            waitChild(relay, 5);
        }
        if (!dir.empty())
            fs::remove_all(dir);
    }
    int kxfer(const std::string& args, int seconds = 60)
    {
        return waitChild(spawnShell(std::string(KXFER_PATH) + " " + args + " 2>" + dir + "/kxfer.err"), seconds);
    }
    pid_t peer(const std::string& command)
    {
        return spawnShell("cd " + dir + "/theirs && exec " + command + " <" + dir + "/a >" + dir + "/a 2>/dev/null");
    }
    std::string errors()
    {
        std::ifstream in(dir + "/kxfer.err");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void writeFile(const std::string& path, size_t size)
    {
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            out.put(static_cast<char>((i * 7 + 3) & 0xFF));
    }
    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string dir;
    pid_t relay = 0;
};

TEST_F(KxferRun, SendsYModemBatchToRbAndShowsProgress)
{
    // rb throws away its input right after each ACK or request on this pty link: blocks that
    // follow quickly are lost and go again when the sender's 10-second answer wait runs out,
    // which can happen a few times in one run; hence the long deadline.
    writeFile(dir + "/ours/one.bin", 5000);
    writeFile(dir + "/ours/two words.txt", 123);
    pid_t rb = peer("rb -y");
    EXPECT_EQ(kxfer("send -p ymodem -l " + dir + "/b '" + dir + "/ours/one.bin' '" + dir + "/ours/two words.txt'", 240),
              0)
        << errors();
    EXPECT_EQ(waitChild(rb, 30), 0);
    EXPECT_EQ(contents(dir + "/theirs/one.bin"), contents(dir + "/ours/one.bin"));
    EXPECT_EQ(contents(dir + "/theirs/two words.txt"), contents(dir + "/ours/two words.txt"));
    std::string shown = errors();
    EXPECT_NE(shown.find("one.bin"), std::string::npos);
    EXPECT_NE(shown.find("100%"), std::string::npos);
    EXPECT_NE(shown.find("Transfer successful"), std::string::npos);
}

TEST_F(KxferRun, YModemReceiveProgressReachesTheWholeFile)
{
    // The line follows the bytes written, not block numbers, and ends each file on its full
    // size, the last one of the batch included (3000 bytes: two 1K blocks and a third one).
    writeFile(dir + "/theirs/moving.bin", 3000);
    writeFile(dir + "/theirs/second.bin", 70000);
    fs::create_directory(dir + "/ours/in");
    pid_t sb = peer("sb -k second.bin moving.bin");
    EXPECT_EQ(kxfer("receive -p ymodem -l " + dir + "/b -d " + dir + "/ours/in"), 0) << errors();
    EXPECT_EQ(waitChild(sb, 30), 0);
    EXPECT_EQ(contents(dir + "/ours/in/moving.bin"), contents(dir + "/theirs/moving.bin"));
    std::string shown = errors();
    EXPECT_NE(shown.find("moving.bin                           3000 100%"), std::string::npos) << shown;
    EXPECT_NE(shown.find("second.bin                          70000 100%"), std::string::npos) << shown;
}

TEST_F(KxferRun, ReceivesXModemFromSx)
{
    writeFile(dir + "/theirs/src.bin", 3000);
    pid_t sx = peer("sx -k src.bin");
    EXPECT_EQ(kxfer("receive -q -p xmodem-1k -l " + dir + "/b " + dir + "/ours/got.bin"), 0) << errors();
    EXPECT_EQ(waitChild(sx, 30), 0);
    std::string got = contents(dir + "/ours/got.bin");
    std::string sent = contents(dir + "/theirs/src.bin");
    ASSERT_GE(got.size(), sent.size());
    EXPECT_EQ(got.substr(0, sent.size()), sent);
}

TEST_F(KxferRun, ExitStatusSaysWhatWentWrong)
{
    EXPECT_EQ(kxfer("--help"), 0);
    EXPECT_EQ(kxfer("send -p ymodem"), 2);
    EXPECT_NE(errors().find("--port"), std::string::npos);
    EXPECT_EQ(kxfer("send -l " + dir + "/no-such-port f"), 3);
    EXPECT_EQ(kxfer("receive -l " + dir + "/b -p ymodem -d " + dir + "/missing"), 2);
}

} // namespace
