// kxfer over a direct TCP connection ("--port AF_INET:127.0.0.1:<port>"): lrzsz runs behind a
// listening socat with the accepted socket as its standard input and output, and kxfer
// connects to it through the library's socket service. No pty sits in between.
#include <gtest/gtest.h>

#include "support/child_process.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

using kxfertest::spawnShell;
using kxfertest::waitChild;

// A loopback port that is free now: the system picks it for a socket that is closed again.
int freeTcpPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    close(s);
    return ntohs(a.sin_port);
}

// True once a socket listens on the port (read from /proc, so the one connection socat
// accepts is not used up by looking).
bool listening(int port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() >= 5 && local.compare(local.size() - 5, 5, wanted) == 0)
            return true;
    }
    return false;
}

class KxferTcp : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"/usr/bin/socat", "/usr/bin/sz", "/usr/bin/rz"})
            if (access(tool, X_OK) != 0)
                GTEST_SKIP() << tool << " is missing (apt-get install socat lrzsz)";
        char pattern[] = "/tmp/kxfer-tcp-XXXXXX";
        dir = mkdtemp(pattern);
        fs::create_directory(dir + "/ours");
        fs::create_directory(dir + "/theirs");
    }
    void TearDown() override
    {
        if (listener > 0) {
            kill(listener, SIGTERM);
            waitChild(listener, 5);
        }
        if (!dir.empty())
            fs::remove_all(dir);
    }
    // Starts `command` (in theirs/) behind a listening socat; returns the port name to use.
    std::string serve(const std::string& command)
    {
        const int port = freeTcpPort();
        std::ofstream(dir + "/peer.sh") << "exec " << command << " 2>" << dir << "/peer.err\n";
        listener = spawnShell("cd " + dir + "/theirs && exec socat TCP-LISTEN:" + std::to_string(port) +
                              ",bind=127.0.0.1,reuseaddr SYSTEM:'exec sh " + dir + "/peer.sh',nofork");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!listening(port) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(listening(port));
        return "AF_INET:127.0.0.1:" + std::to_string(port);
    }
    int peerExit(int seconds = 60)
    {
        const int code = waitChild(listener, seconds);
        listener = 0;
        return code;
    }
    int kxfer(const std::string& args, int seconds = 120)
    {
        return waitChild(spawnShell("cd " + dir + "/ours && exec " + std::string(KXFER_PATH) + " " + args + " 2>" +
                                    dir + "/kxfer.err"),
                         seconds);
    }
    std::string errors() const { return contents(dir + "/kxfer.err"); }
    static void writeFile(const std::string& path, size_t size, uint32_t seed)
    {
        std::string bytes(size, '\0');
        uint32_t x = seed;
        for (char& b : bytes) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<char>(x >> 24);
        }
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string dir;
    pid_t listener = 0;
};

TEST_F(KxferTcp, SendsZModemToRz)
{
    writeFile(dir + "/ours/big.bin", 3 << 20, 1);
    writeFile(dir + "/ours/small.txt", 1000, 2);
    const std::string port = serve("rz -q");
    EXPECT_EQ(kxfer("send -q --protocol zmodem --port " + port + " big.bin small.txt"), 0) << errors();
    EXPECT_EQ(peerExit(), 0) << contents(dir + "/peer.err");
    for (const char* name : {"big.bin", "small.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(contents(dir + "/theirs/" + name) == contents(dir + "/ours/" + name));
    }
}

TEST_F(KxferTcp, ReceivesZModemFromSz)
{
    writeFile(dir + "/theirs/from-sz.bin", 3 << 20, 3);
    writeFile(dir + "/theirs/empty.bin", 0, 4);
    const std::string port = serve("sz -q from-sz.bin empty.bin");
    EXPECT_EQ(kxfer("receive -q --protocol zmodem --port " + port + " --dir " + dir + "/ours"), 0) << errors();
    EXPECT_EQ(peerExit(), 0) << contents(dir + "/peer.err");
    EXPECT_TRUE(contents(dir + "/ours/from-sz.bin") == contents(dir + "/theirs/from-sz.bin"));
    ASSERT_TRUE(fs::exists(dir + "/ours/empty.bin"));
    EXPECT_EQ(fs::file_size(dir + "/ours/empty.bin"), 0u);
}

TEST_F(KxferTcp, ARefusedConnectionIsAPortError)
{
    const int port = freeTcpPort();
    EXPECT_EQ(kxfer("send --port AF_INET:127.0.0.1:" + std::to_string(port) + " x"), 3);
    EXPECT_NE(errors().find("cannot open"), std::string::npos) << errors();
    EXPECT_EQ(kxfer("send --port AF_INET:127.0.0.1:notaport x"), 3);
}

TEST_F(KxferTcp, APeerThatLeavesEndsTheTransferAsAFailure)
{
    // The peer takes a little and hangs up: kxfer must give up and say so, not hang.
    writeFile(dir + "/ours/big.bin", 8 << 20, 5);
    const std::string port = serve("head -c 100000 >/dev/null");
    EXPECT_EQ(kxfer("send -q --protocol zmodem --port " + port + " big.bin"), 1) << errors();
    EXPECT_FALSE(errors().empty());
}

TEST_F(KxferTcp, SendsNamesAsTheyAreAndNamesAFileItCannotSend)
{
    // Quotes, wildcards, blanks and commas are part of the names; "star*" exists beside
    // star1 and star2, which must stay at home. A missing file is named and makes the exit
    // non-zero, while the others still go.
    const std::vector<std::string> sent = {"a\"b c", "star*", "q?", "x,y", "back\\slash"};
    for (const std::string& name : sent)
        writeFile(dir + "/ours/" + name, 3000, 7);
    writeFile(dir + "/ours/star1", 10, 8);
    writeFile(dir + "/ours/star2", 10, 9);
    writeFile(dir + "/ours/a", 10, 10);
    const std::string port = serve("rz -q");
    EXPECT_EQ(kxfer("send -q --protocol zmodem --port " + port + " 'a\"b c' 'star*' missing 'q?' 'x,y' 'back\\slash'"),
              1)
        << errors();
    EXPECT_EQ(peerExit(), 0) << contents(dir + "/peer.err");
    std::set<std::string> arrived;
    for (const auto& entry : fs::directory_iterator(dir + "/theirs"))
        arrived.insert(entry.path().filename().string());
    EXPECT_EQ(arrived, std::set<std::string>(sent.begin(), sent.end()));
    EXPECT_NE(errors().find("missing"), std::string::npos) << errors();
}

TEST_F(KxferTcp, SaysInWordsWhyADirectoryOrAPortCannotBeUsed)
{
    writeFile(dir + "/plain", 10000, 11);
    EXPECT_EQ(kxfer("receive -p ymodem --port /dev/null --dir " + dir + "/plain"), 2);
    EXPECT_NE(errors().find("is a file, not a directory"), std::string::npos) << errors();
    EXPECT_EQ(kxfer("receive -p ymodem --port /dev/null --dir " + dir + "/nowhere"), 2);
    EXPECT_NE(errors().find("no such directory"), std::string::npos) << errors();
    EXPECT_EQ(kxfer("receive -p ymodem --port /dev/null --dir " + dir + "/ours"), 3);
    EXPECT_NE(errors().find("not a serial port"), std::string::npos) << errors();
    EXPECT_EQ(errors().find("Inappropriate ioctl"), std::string::npos) << errors();
}

TEST_F(KxferTcp, XModemEmptyFileBetweenTwoKxfers)
{
    // Over a pty pair: the sender answers the request with EOT at once, and the receiver
    // must take it as an empty file rather than wait for a block.
    const std::string a = dir + "/pty-a", b = dir + "/pty-b";
    const pid_t relay = spawnShell("exec socat PTY,raw,echo=0,link=" + a + " PTY,raw,echo=0,link=" + b);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((!fs::exists(a) || !fs::exists(b)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    writeFile(dir + "/ours/empty.bin", 0, 1);
    writeFile(dir + "/theirs/copy.bin", 500, 2); // replaced by the empty copy
    const pid_t receiver = spawnShell("exec " + std::string(KXFER_PATH) + " receive -q -p xmodem -l " + a + " " + dir +
                                      "/theirs/copy.bin 2>" + dir + "/receiver.err");
    EXPECT_EQ(kxfer("send -q -p xmodem -l " + b + " empty.bin", 60), 0) << errors();
    EXPECT_EQ(waitChild(receiver, 60), 0) << contents(dir + "/receiver.err");
    EXPECT_EQ(fs::file_size(dir + "/theirs/copy.bin"), 0u);
    kill(relay, SIGTERM);
    waitChild(relay, 5);
}

TEST_F(KxferTcp, HelpNamesTheSocketPorts)
{
    EXPECT_EQ(kxfer("--help >" + dir + "/help.txt"), 0);
    const std::string help = contents(dir + "/help.txt");
    EXPECT_NE(help.find("AF_INET:host:port"), std::string::npos);
    EXPECT_NE(help.find("AF_INET6:[::1]:port"), std::string::npos);
    EXPECT_NE(help.find("UTC"), std::string::npos) << "file times and how to change them";
    EXPECT_NE(help.find("SERLYN2FLAGS"), std::string::npos);
}

} // namespace
