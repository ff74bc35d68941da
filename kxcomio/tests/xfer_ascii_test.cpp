// ASCII send against a scripted host on a pty: line ends, blank lines, stripping, echo and
// prompt waiting, and the unread input handed back.
#include "xfer_pty_peer.h"

#include "xfer/frame.h"

#include <future>
#include <sys/mman.h>

using namespace xfertest;

namespace {

struct AsciiLog {
    std::vector<std::pair<uint16_t, uint16_t>> lines; // (line number, length) of message 5
    std::vector<uint16_t> messages;
    std::string passed; // characters given to pfnCharacter

    static AsciiLog*& current()
    {
        static AsciiLog* log = nullptr;
        return log;
    }
    static uint32_t status(uint16_t msg, const void* datum)
    {
        AsciiLog* log = current();
        log->messages.push_back(msg);
        if (msg == XFMSG_TX_BLOCK) {
            auto* words = static_cast<const uint16_t*>(datum);
            log->lines.emplace_back(words[0], words[1]);
        }
        return 0;
    }
    static uint32_t character(uint16_t c)
    {
        current()->passed.push_back(static_cast<char>(c));
        return 0;
    }
};

class AsciiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = CommOpen2(peer.portName().c_str());
        ASSERT_NE(port, nullptr);
        AsciiLog::current() = &log;
        ctl.fsFlags = XFA_STATUS;
        ctl.pfnStatus = &AsciiLog::status;
        ctl.pfnAbortCheck = [] { return uint32_t{0}; };
        ctl.usPriorityClass = 2;
    }
    void TearDown() override
    {
        if (port != nullptr)
            CommClose(port);
    }
    uint16_t sendText(const std::string& text)
    {
        std::string path = dir / "text.txt";
        std::ofstream(path, std::ios::binary) << text;
        return XferSendAscii(port, path.c_str(), &ctl);
    }
    std::string received(int quietMs = 300)
    {
        Bytes b = peer.drain(quietMs);
        return std::string(b.begin(), b.end());
    }

    PtyPeer peer;
    TempDir dir;
    AsciiLog log;
    XferAsciiControl ctl{};
    CommPort* port = nullptr;
};

TEST_F(AsciiTest, LineEndsBlankLinesAndTheLastLineWithoutEnd)
{
    struct Case {
        uint16_t lineEnd;
        uint16_t blanks;
        const char* expected;
        std::vector<std::pair<uint16_t, uint16_t>> lines;
    } cases[] = {
        {1, 1, "one\r\ntwo\r\n \r\nlast\r\n", {{1, 5}, {2, 5}, {3, 3}, {4, 6}}},
        {0, 0, "one\ntwo\n\nlast\n", {{1, 4}, {2, 4}, {3, 1}, {4, 5}}},
        {2, 0, "one\rtwo\r\rlast\r", {{1, 4}, {2, 4}, {3, 1}, {4, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineEnd);
        ctl.usLineEnd = c.lineEnd;
        ctl.fBlankLines = c.blanks;
        log.lines.clear();
        EXPECT_EQ(sendText("one\ntwo\r\n\nlast"), 0);
        EXPECT_EQ(received(), c.expected);
        EXPECT_EQ(log.lines, c.lines);
    }
}

TEST_F(AsciiTest, StripsBitSevenAndLeadsWithABlank)
{
    ctl.usLineEnd = 1;
    ctl.fStrip8 = 1;
    ctl.fsFlags |= XFA_LEADBLANK | XFA_ECHOSENT;
    ctl.pfnCharacter = &AsciiLog::character;
    EXPECT_EQ(sendText("caf\xe9\n"), 0);
    EXPECT_EQ(received(), " cafi\r\n");
    EXPECT_EQ(log.passed.substr(0, 7), " cafi\r\n") << "characters sent are passed on";
}

TEST_F(AsciiTest, WaitsForEchoAndPromptAndPassesTheHostsAnswers)
{
    ctl.usLineEnd = 1;
    ctl.chPrompt = '>';
    ctl.usEchoTimeout = 2000;
    ctl.usPromptTimeout = 300; // this host never prompts after the second line
    ctl.pfnCharacter = &AsciiLog::character;
    auto result = std::async(std::launch::async, [&] { return sendText("first\nsecond\n"); });
    Bytes first = peer.read(7);
    EXPECT_EQ(std::string(first.begin(), first.end()), "first\r\n");
    peer.write(Bytes{'o', 'k', '\r', '\n', '>'});
    Bytes second = peer.read(8);
    EXPECT_EQ(std::string(second.begin(), second.end()), "second\r\n");
    peer.write(Bytes{'y', 'e', 's', '\n'});
    EXPECT_EQ(result.get(), 0);
    EXPECT_EQ(log.passed, "ok\r\n>yes\n");
}

TEST_F(AsciiTest, UnreadAnswersComeBackWhenTheCallStartedTheHandler)
{
    ctl.usLineEnd = 0;
    ctl.usLineDelay = 1000; // room for the host's answer to arrive before the next line
    auto result = std::async(std::launch::async, [&] { return sendText("a\nb\n"); });
    Bytes first = peer.read(2);
    EXPECT_EQ(std::string(first.begin(), first.end()), "a\n");
    peer.write(Bytes{'h', 'i'});
    Bytes second = peer.read(2);
    EXPECT_EQ(std::string(second.begin(), second.end()), "b\n");
    EXPECT_EQ(result.get(), 0);
    ASSERT_EQ(ctl.cbUnread, 2);
    ASSERT_NE(ctl.pUnread, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(ctl.pUnread), 2), "hi");
    munmap(ctl.pUnread, ctl.cbUnread);
}

TEST_F(AsciiTest, RunningHandlerIsLeftAloneAndKeepsTheAnswers)
{
    BuffHandlerParms parms{};
    parms.pPort = port;
    parms.usInBuffSize = 1024;
    parms.usOutBuffSize = 1024;
    ASSERT_EQ(CommInitBuffHandler(&parms), 0);
    ctl.cbUnread = 77;
    ctl.pUnread = &ctl;
    EXPECT_EQ(sendText("x\n"), 0);
    EXPECT_EQ(ctl.cbUnread, 77);
    EXPECT_EQ(ctl.pUnread, &ctl);
    EXPECT_NE(port->pBuffHandler, nullptr);
    EXPECT_EQ(CommKillBuffHandler(port, nullptr, nullptr), 0);
}

TEST_F(AsciiTest, MissingFileAndAbort)
{
    EXPECT_EQ(XferSendAscii(port, (dir / "missing.txt").c_str(), &ctl), XFMSG_CANNOT_OPEN);
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.back(), XFMSG_NO_FILES);
    ctl.pfnAbortCheck = [] { return uint32_t{1}; };
    EXPECT_EQ(sendText("never\n"), XFMSG_USER_CANCEL);
    EXPECT_TRUE(peer.drain(200).empty());
    EXPECT_EQ(log.messages.back(), XFMSG_USER_CANCEL);
}

} // namespace
