// ZModem against lrzsz in both directions, over a pty pair made with socat and over loopback
// TCP (lrzsz on the socket, our side on a pty that socat relays): several files including
// empty ones, CRC-16 and CRC-32, all control characters escaped, 64 MiB, skipping, resuming
// a partial file and a transfer broken off and then resumed. Files are compared byte for byte.
#include "zmodem_support.h"
#include "xfer/frame.h"

using namespace zmtest;

namespace {

class ZModemLrzszTest : public ::testing::TestWithParam<Link> {
protected:
    void SetUp() override
    {
        if (!lrzszInstalled())
            GTEST_SKIP() << "lrzsz or socat is not installed";
        fs::create_directory(dir / "ours");
        fs::create_directory(dir / "theirs");
    }
    void TearDown() override
    {
        if (port)
            CommClose(port);
    }

    CommPort* open(LrzszPeer& peer, const std::string& command, const std::string& cwd)
    {
        const std::string name = peer.start(command, cwd);
        port = CommOpen2(name.c_str());
        EXPECT_NE(port, nullptr) << "open error " << Comm_Err(nullptr);
        return port;
    }
    void closePort()
    {
        if (port)
            CommClose(port);
        port = nullptr;
    }

    // Files with every byte value, runs of control characters and ZDLE, and empty ones.
    std::vector<std::string> makeFiles(const std::string& where)
    {
        Bytes controls;
        for (int i = 0; i < 4096; ++i)
            controls.push_back(uint8_t(i % 2 ? 0x18 : i % 0x20 | (i & 0x80)));
        const std::vector<std::pair<std::string, Bytes>> files = {
            {"random.bin", randomBytes(150000, 1)},
            {"empty.txt", {}},
            {"controls.bin", controls},
            {"also-empty", {}},
            {"small.txt", Bytes{'@', '\r', 'x', '\n'}},
        };
        std::vector<std::string> names;
        for (auto& [name, data] : files) {
            writeFile(where + "/" + name, data);
            names.push_back(name);
        }
        return names;
    }

    static std::string joined(const std::vector<std::string>& names)
    {
        std::string out;
        for (auto& n : names)
            out += n + " ";
        return out;
    }

    // Our sender's list: full paths (sent without their directories).
    std::string ourList(const std::vector<std::string>& names)
    {
        std::string out;
        for (auto& n : names)
            out += "\"" + (dir / "ours") + "/" + n + "\" ";
        return out;
    }

    void expectSameFiles(const std::vector<std::string>& names, const std::string& a, const std::string& b)
    {
        for (auto& n : names) {
            SCOPED_TRACE(n);
            ASSERT_TRUE(fs::exists(b + "/" + n));
            EXPECT_TRUE(readFile(a + "/" + n) == readFile(b + "/" + n));
        }
    }

    TempDir dir;
    CommPort* port = nullptr;
};

TEST_P(ZModemLrzszTest, SzToOurReceiverWithEachCheckAndEscaping)
{
    for (const char* options : {"", "-o", "-e"}) {
        SCOPED_TRACE(std::string("sz ") + options);
        TempDir run;
        fs::create_directory(run / "from");
        fs::create_directory(run / "to");
        auto names = makeFiles(run / "from");
        LrzszPeer peer(GetParam(), run);
        Transfer t;
        open(peer, std::string("sz -q ") + options + " " + joined(names), run / "from");
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(XferReceiveZModem(port, 0, (run / "to").c_str(), &t.ctl), 0);
        EXPECT_EQ(peer.finish(), 0);
        closePort();
        expectSameFiles(names, run / "from", run / "to");
        EXPECT_EQ(t.countOf(XFMSG_RX_FILE_INFO), names.size());
        EXPECT_EQ(t.countOf(XFMSG_RX_FILE_DONE), names.size());
        EXPECT_EQ(t.last(), XFMSG_SUCCESS);
    }
}

// At 1200 bps (a pty takes the setting but is not slowed by it) the sender takes its
// low-speed path: 512-byte subpackets escaped by the escaping thread into the handler's
// output area.
TEST_P(ZModemLrzszTest, OurSenderToRzPlainAndEscaped)
{
    for (const uint32_t rate : {0u, 1200u}) {
        for (const char* options : {"", "-e"}) {
            SCOPED_TRACE(std::string("rz ") + options + (rate ? " at 1200 bps" : ""));
            TempDir run;
            fs::create_directory(run / "from");
            fs::create_directory(run / "to");
            auto names = makeFiles(run / "from");
            std::string list;
            for (auto& n : names)
                list += "\"" + (run / "from") + "/" + n + "\" ";
            LrzszPeer peer(GetParam(), run);
            Transfer t;
            open(peer, std::string("rz -q ") + options, run / "to");
            ASSERT_NE(port, nullptr);
            if (rate) {
                ASSERT_EQ(CommSetBaud(port, rate), 0);
                uint16_t got = 0;
                ASSERT_EQ(CommQueryState(port, &got, nullptr, nullptr, nullptr), 0);
                ASSERT_EQ(got, rate);
            }
            EXPECT_EQ(XferSendZModem(port, list.c_str(), XFZ_NODIRS | XFZ_REMAINING, &t.ctl), 0);
            EXPECT_EQ(peer.finish(), 0);
            closePort();
            expectSameFiles(names, run / "from", run / "to");
            EXPECT_EQ(t.countOf(XFMSG_TX_FILE_ENTRY), names.size());
            EXPECT_EQ(t.last(), XFMSG_SUCCESS);
        }
    }
}

TEST_P(ZModemLrzszTest, SixtyFourMebibytesBothWays)
{
    const Bytes big = randomBytes(64u << 20, 64);
    writeFile(dir / "theirs/big.bin", big);
    {
        LrzszPeer peer(GetParam(), dir);
        Transfer t;
        open(peer, "sz -q big.bin", dir / "theirs");
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(XferReceiveZModem(port, 0, (dir / "ours").c_str(), &t.ctl), 0);
        EXPECT_EQ(peer.finish(), 0);
        closePort();
        EXPECT_TRUE(readFile(dir / "ours/big.bin") == big) << "our receiver";
    }
    fs::remove(dir / "theirs/big.bin");
    {
        LrzszPeer peer(GetParam(), dir);
        Transfer t;
        open(peer, "rz -q", dir / "theirs");
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(XferSendZModem(port, (dir / "ours/big.bin").c_str(), XFZ_NODIRS, &t.ctl), 0);
        EXPECT_EQ(peer.finish(), 0);
        closePort();
        EXPECT_TRUE(readFile(dir / "theirs/big.bin") == big) << "our sender";
    }
}

TEST_P(ZModemLrzszTest, ExistingFileIsSkippedWhenTheCallerSaysSo)
{
    writeFile(dir / "theirs/keep.txt", Bytes{'n', 'e', 'w'});
    writeFile(dir / "theirs/fresh.txt", Bytes{'f'});
    writeFile(dir / "ours/keep.txt", Bytes{'o', 'l', 'd'});
    LrzszPeer peer(GetParam(), dir);
    Transfer t;
    t.existsAnswer = 0;
    open(peer, "sz -q keep.txt fresh.txt", dir / "theirs");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(XferReceiveZModem(port, 0, (dir / "ours").c_str(), &t.ctl), 0);
    EXPECT_EQ(peer.finish(), 0);
    EXPECT_EQ(readFile(dir / "ours/keep.txt"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(readFile(dir / "ours/fresh.txt"), Bytes{'f'});
    ASSERT_EQ(t.askedExists.size(), 1u);
    EXPECT_EQ(t.askedExists[0], dir / "ours/keep.txt");
    EXPECT_EQ(t.countOf(XFMSG_SKIPPED), 1u);
}

TEST_P(ZModemLrzszTest, RzSkipsAFileItHasAndOurSenderGoesOn)
{
    writeFile(dir / "ours/have.txt", Bytes{'n', 'e', 'w'});
    writeFile(dir / "ours/want.txt", Bytes{'w'});
    writeFile(dir / "theirs/have.txt", Bytes{'o', 'l', 'd'});
    LrzszPeer peer(GetParam(), dir);
    Transfer t;
    open(peer, "rz -q", dir / "theirs");
    ASSERT_NE(port, nullptr);
    const std::string list = "\"" + (dir / "ours/have.txt") + "\",\"" + (dir / "ours/want.txt") + "\"";
    EXPECT_EQ(XferSendZModem(port, list.c_str(), XFZ_NODIRS, &t.ctl), 0);
    peer.finish();
    EXPECT_EQ(readFile(dir / "theirs/have.txt"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(readFile(dir / "theirs/want.txt"), Bytes{'w'});
    EXPECT_EQ(t.countOf(XFMSG_SKIPPED), 1u);
}

TEST_P(ZModemLrzszTest, ResumesAPartialFile)
{
    const Bytes whole = randomBytes(300000, 5);
    writeFile(dir / "theirs/resume.bin", whole);
    for (size_t have : {size_t(0), size_t(10000), whole.size()}) {
        SCOPED_TRACE(have);
        writeFile(dir / "ours/resume.bin", Bytes(whole.begin(), whole.begin() + long(have)));
        LrzszPeer peer(GetParam(), dir);
        Transfer t;
        t.existsAnswer = 2;
        open(peer, "sz -q resume.bin", dir / "theirs");
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(XferReceiveZModem(port, 0, (dir / "ours").c_str(), &t.ctl), 0);
        EXPECT_EQ(peer.finish(), 0);
        closePort();
        EXPECT_TRUE(readFile(dir / "ours/resume.bin") == whole);
        // Only the rest travelled: the first count reported is already above what we had.
        if (have < whole.size()) {
            ASSERT_FALSE(t.numbers.empty());
            EXPECT_GT(t.numbers.front(), have);
        }
    }
}

TEST_P(ZModemLrzszTest, BrokenOffTransferLeavesThePartAndTheNextRunResumes)
{
    const Bytes whole = randomBytes(8u << 20, 9);
    writeFile(dir / "theirs/long.bin", whole);
    uint32_t received = 0;
    {
        LrzszPeer peer(GetParam(), dir);
        Transfer t;
        t.abortAtBytes = 2u << 20;
        open(peer, "sz -q long.bin", dir / "theirs");
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(XferReceiveZModem(port, 0, (dir / "ours").c_str(), &t.ctl), 1);
        EXPECT_TRUE(t.has(XFMSG_USER_CANCEL));
        peer.finish();
        closePort();
        received = t.lastCount;
    }
    const Bytes part = readFile(dir / "ours/long.bin");
    ASSERT_EQ(part.size(), received) << "the part is cut to what arrived";
    ASSERT_GT(part.size(), 0u);
    ASSERT_LT(part.size(), whole.size());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin()));
    {
        LrzszPeer peer(GetParam(), dir);
        Transfer t;
        t.existsAnswer = 2;
        open(peer, "sz -q long.bin", dir / "theirs");
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(XferReceiveZModem(port, 0, (dir / "ours").c_str(), &t.ctl), 0);
        EXPECT_EQ(peer.finish(), 0);
        EXPECT_TRUE(readFile(dir / "ours/long.bin") == whole);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, ZModemLrzszTest, ::testing::Values(Link::Pty, Link::Tcp), linkName);

} // namespace
