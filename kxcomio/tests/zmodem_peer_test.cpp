// Our ZModem sender and receiver against a peer scripted by the test on the far side of a
// pty: the exchanges lrzsz cannot be made to show (repeated repositioning, receivers with a
// buffer size, no answer at all, remote commands, hostile names).
#include <future>

#include "zmodem_support.h"
#include "xfer/frame.h"

using namespace zmtest;

namespace {

constexpr uint8_t kStreamingReceiver = CANFDX | CANOVIO | CANFC32;

class ZModemPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(dir / "files");
        fs::create_directory(dir / "recv");
    }
    void TearDown() override
    {
        kxcomio::XferSetTimeScale(100);
        if (port)
            CommClose(port);
    }
    CommPort* open()
    {
        port = CommOpen2(peer.portName().c_str());
        EXPECT_NE(port, nullptr);
        return port;
    }

    std::future<uint16_t> send(const std::string& list, uint16_t options, Transfer& t,
                               XferZModemOptions* zopts = nullptr)
    {
        t.ctl.pProtocolData = zopts;
        return std::async(std::launch::async,
                          [this, list, options, &t] { return XferSendZModem(port, list.c_str(), options, &t.ctl); });
    }
    std::future<uint16_t> receive(Transfer& t)
    {
        return std::async(std::launch::async,
                          [this, &t] { return XferReceiveZModem(port, 0, (dir / "recv").c_str(), &t.ctl); });
    }

    // Plays a receiver up to the first data subpacket at position 0.
    void acceptFile(uint8_t caps, uint16_t bufferSize = 0)
    {
        ASSERT_TRUE(peer.expectHeader(ZRQINIT));
        ZHeader init = ZHeader::withFlags(ZRINIT, caps);
        init.data[ZP0] = uint8_t(bufferSize);
        init.data[ZP1] = uint8_t(bufferSize >> 8);
        peer.sendHex(init);
        auto file = peer.expectHeader(ZFILE);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->crc32, bool(caps & CANFC32));
        auto info = peer.readSubpacket(file->crc32);
        ASSERT_EQ(info.status, kZDataGood);
        EXPECT_EQ(info.end, ZCRCW);
    }

    // Asks for position pos and returns the size of the first subpacket sent from there.
    size_t repositionTo(uint32_t pos, bool crc32)
    {
        peer.sendHex(ZHeader::withPosition(ZRPOS, pos));
        for (;;) {
            auto h = peer.expectHeader(ZDATA);
            if (!h)
                return 0;
            if (h->header.position() != pos)
                continue;
            EXPECT_EQ(h->crc32, crc32);
            auto sp = peer.readSubpacket(crc32);
            EXPECT_EQ(sp.status, kZDataGood);
            return sp.data.size();
        }
    }

    void cancel() { peer.write(Bytes(8, kCan)); }

    // Keeps reading the line until the transfer ends (false after a generous deadline).
    bool finishes(std::future<uint16_t>& result)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            peer.drain(20);
        }
        return true;
    }

    TempDir dir;
    ScriptedPeer peer;
    CommPort* port = nullptr;
};

class ZModemRepositionTest : public ZModemPeerTest, public ::testing::WithParamInterface<bool> { };

// Four ZRPOS for one position in a row halve the subpacket size, never below 64; ten clean
// subpackets later it doubles again. With and without CRC-32 receivers.
TEST_P(ZModemRepositionTest, RepeatedRepositioningHalvesTheSubpacketSize)
{
    const bool crc32 = GetParam();
    const Bytes data = randomBytes(100000, 3);
    writeFile(dir / "files/data.bin", data);
    ASSERT_TRUE(open());
    Transfer t;
    auto result = send(dir / "files/data.bin", XFZ_NODIRS, t);
    acceptFile(crc32 ? kStreamingReceiver : (CANFDX | CANOVIO));

    std::vector<size_t> sizes;
    for (int i = 0; i < 16; ++i)
        sizes.push_back(repositionTo(0, crc32));
    // The answer to ZFILE is the first ZRPOS of the row: the fourth halves the size.
    const std::vector<size_t> expected = {1024, 1024, 1024, 512, 512, 512, 512, 256,
                                          256,  256,  256,  128, 128, 128, 128, 64};
    EXPECT_EQ(sizes, expected);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(repositionTo(0, crc32), 64u) << "never below 64";

    // The last subpacket ended with ZCRCW: acknowledge it; ten clean subpackets later the
    // size doubles.
    peer.sendHex(ZHeader::withPosition(ZACK, 64));
    std::vector<size_t> after;
    for (int i = 0; i < 10; ++i)
        after.push_back(peer.readSubpacket(crc32).data.size());
    std::vector<size_t> clean(9, 64);
    clean.push_back(128);
    EXPECT_EQ(after, clean) << "the subpacket after the repositioning and nine more at 64";
    cancel();
    // A sender blocked on a full line sees the cancel once the line moves again.
    ASSERT_TRUE(finishes(result));
    EXPECT_EQ(result.get(), 1);
    EXPECT_TRUE(t.has(XFMSG_REMOTE_CANCEL));
    EXPECT_GE(t.countOf(XFMSG_RETRY_PACKET), 23u);
}

INSTANTIATE_TEST_SUITE_P(Checks, ZModemRepositionTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Crc32" : "Crc16"; });

TEST_F(ZModemPeerTest, ReceiverWithABufferSizeGetsEverySubpacketAcknowledged)
{
    const Bytes data = randomBytes(5000, 4);
    writeFile(dir / "files/data.bin", data);
    ASSERT_TRUE(open());
    Transfer t;
    auto result = send(dir / "files/data.bin", XFZ_NODIRS, t);
    acceptFile(kStreamingReceiver, 2048);
    peer.sendHex(ZHeader::withPosition(ZRPOS, 0));
    ASSERT_TRUE(peer.expectHeader(ZDATA));
    Bytes got;
    for (;;) {
        auto sp = peer.readSubpacket(true);
        ASSERT_EQ(sp.status, kZDataGood);
        got.insert(got.end(), sp.data.begin(), sp.data.end());
        if (sp.end == ZCRCE)
            break;
        EXPECT_EQ(sp.end, ZCRCW);
        EXPECT_EQ(sp.data.size(), 1024u);
        peer.sendHex(ZHeader::withPosition(ZACK, uint32_t(got.size())));
    }
    EXPECT_TRUE(got == data);
    auto eof = peer.expectHeader(ZEOF);
    ASSERT_TRUE(eof);
    EXPECT_EQ(eof->header.position(), data.size());
    peer.sendHex(ZHeader::withFlags(ZRINIT, kStreamingReceiver));
    ASSERT_TRUE(peer.expectHeader(ZFIN));
    peer.sendHex(ZHeader::withPosition(ZFIN, 0));
    EXPECT_EQ(peer.drain(2000).size() >= 2, true) << "OO";
    EXPECT_EQ(result.get(), 0);
    EXPECT_EQ(t.last(), XFMSG_SUCCESS);
}

TEST_F(ZModemPeerTest, SenderRestartsTwiceAndGivesUpWhenNobodyAnswers)
{
    writeFile(dir / "files/a.txt", Bytes{'a'});
    kxcomio::XferSetTimeScale(10);
    ASSERT_TRUE(open());
    Transfer t;
    auto result = send(dir / "files/a.txt", XFZ_NODIRS, t);
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(result.get(), 1);
    EXPECT_TRUE(t.has(XFMSG_SENDER_TIMEOUT));
    const Bytes line = peer.drain(200);
    int starts = 0;
    for (size_t i = 0; i + 2 < line.size(); ++i)
        if (line[i] == 'r' && line[i + 1] == 'z' && line[i + 2] == '\r')
            ++starts;
    EXPECT_EQ(starts, 3) << "r z CR at the start and after the fifth and tenth failed wait";
}

// A remote command is answered as not carried out and nothing runs, whether it comes first
// or after the opening exchange.
TEST_F(ZModemPeerTest, RemoteCommandIsAnsweredAndNeverRun)
{
    for (bool afterInit : {false, true}) {
        SCOPED_TRACE(afterInit ? "after ZRQINIT" : "first");
        const std::string victim = dir / "command-ran";
        ASSERT_TRUE(open());
        Transfer t;
        auto result = receive(t);
        ASSERT_TRUE(peer.expectHeader(ZRINIT));
        if (afterInit) {
            peer.sendHex(ZHeader::withPosition(ZRQINIT, 0));
            ASSERT_TRUE(peer.expectHeader(ZRINIT));
        }
        peer.sendBinary(ZHeader::withFlags(ZCOMMAND, 0), true);
        const std::string command = "touch " + victim;
        peer.sendSubpacket(Bytes(command.begin(), command.end() + 1), ZCRCW, true);
        auto compl_ = peer.expectHeader(ZCOMPL);
        ASSERT_TRUE(compl_);
        EXPECT_NE(compl_->header.position(), 0u) << "not reported as carried out";
        peer.sendHex(ZHeader::withPosition(ZFIN, 0));
        ASSERT_TRUE(peer.expectHeader(ZFIN));
        peer.write(Bytes{'O', 'O'});
        EXPECT_EQ(result.get(), 0);
        EXPECT_FALSE(fs::exists(victim));
        CommClose(port);
        port = nullptr;
    }
}

// Names that try to leave the receive folder, control characters, very long names and an
// absurd size: everything lands inside the folder and the transfer goes on (the file with
// the absurd size is reported incomplete).
TEST_F(ZModemPeerTest, HostileNamesStayInsideTheReceiveFolder)
{
    const std::string outside = "kx-zmodem-outside-" + std::to_string(getpid());
    const std::vector<std::pair<std::string, std::string>> files = {
        {"../" + outside, "5 0"},
        {"sub/../../" + outside, "5 0"},
        {"/tmp/" + outside, "5 0"},
        {"C:\\temp\\" + outside, "5 0"},
        {"a\x01"
         "b\x1b[2J.txt",
         "5 0"},
        {std::string(300, 'n'), "5 0"},
        {"..", "5 0"},
        {"", "5 0"},
        {"huge.bin", "99999999999999999999 0"},
        {"\"quoted name\"", "5 0"},
    };
    ASSERT_TRUE(open());
    Transfer t;
    t.existsAnswer = 1;
    auto result = receive(t);
    ASSERT_TRUE(peer.expectHeader(ZRINIT));
    const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
    for (auto& [name, info] : files) {
        SCOPED_TRACE(name);
        peer.sendBinary(ZHeader::withFlags(ZFILE, ZCBIN), true);
        Bytes sub(name.begin(), name.end());
        sub.push_back(0);
        sub.insert(sub.end(), info.begin(), info.end());
        peer.sendSubpacket(sub, ZCRCW, true);
        auto rpos = peer.expectHeader(ZRPOS);
        ASSERT_TRUE(rpos);
        ASSERT_EQ(rpos->header.position(), 0u);
        peer.sendBinary(ZHeader::withPosition(ZDATA, 0), true);
        peer.sendSubpacket(hello, ZCRCE, true);
        peer.sendBinary(ZHeader::withPosition(ZEOF, 5), true);
        ASSERT_TRUE(peer.expectHeader(ZRINIT));
    }
    peer.sendHex(ZHeader::withPosition(ZFIN, 0));
    ASSERT_TRUE(peer.expectHeader(ZFIN));
    peer.write(Bytes{'O', 'O'});
    // huge.bin ends far short of its announced size: the batch goes on but does not succeed.
    EXPECT_EQ(result.get(), 1);
    EXPECT_EQ(t.countOf(XFMSG_FILE_INCOMPLETE), 1u);
    EXPECT_FALSE(fs::exists("/tmp/" + outside));
    EXPECT_FALSE(fs::exists(dir / outside));
    for (const std::string& name : listTree(dir / "recv")) {
        SCOPED_TRACE(name);
        EXPECT_EQ(name.find('/'), std::string::npos) << "directly inside the folder";
        for (char c : name)
            EXPECT_GE(uint8_t(c), 0x20) << "no control characters";
        EXPECT_EQ(readFile(dir / "recv" + "/" + name), hello);
    }
    EXPECT_EQ(t.countOf(XFMSG_RX_FILE_DONE), files.size());
}

} // namespace
