// XModem against a scripted peer on a pty: block layouts, the 1K/checksum rules, repeats,
// block-number wrap, time-outs and cancels that a real peer cannot be made to show.
#include "xfer_pty_peer.h"

#include "xfer/frame.h"

#include <future>

using namespace xfertest;

namespace {

constexpr uint8_t SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;

class XModemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The protocol's waits of 6 and 10 seconds become 0.3 and 0.5 seconds.
        kxcomio::XferSetTimeScale(5);
        port = CommOpen2(peer.portName().c_str());
        ASSERT_NE(port, nullptr) << "error " << Comm_Err(nullptr);
        ctl = control(log);
    }
    void TearDown() override
    {
        if (port != nullptr)
            CommClose(port);
        kxcomio::XferSetTimeScale(100);
    }

    std::future<uint16_t> send(const std::string& path, bool large)
    {
        return std::async(std::launch::async, [=, this] { return XferSendXModem(port, path.c_str(), large, &ctl); });
    }
    std::future<uint16_t> receive(const std::string& path, bool large)
    {
        return std::async(std::launch::async, [=, this] { return XferReceiveXModem(port, path.c_str(), large, &ctl); });
    }

    // Reads one block from our sender: header, number, complement, data, check.
    struct SentBlock {
        uint8_t header = 0;
        uint8_t number = 0;
        Bytes data;
    };
    SentBlock readBlock(bool crc = true)
    {
        SentBlock b;
        int h = peer.readByte();
        if (h < 0)
            return b;
        b.header = static_cast<uint8_t>(h);
        if (h != SOH && h != STX)
            return b;
        size_t size = h == STX ? 1024 : 128;
        Bytes raw = peer.read(2 + size + (crc ? 2 : 1));
        EXPECT_EQ(raw.size(), 2 + size + (crc ? 2 : 1));
        b.number = raw[0];
        EXPECT_EQ(static_cast<uint8_t>(~raw[0]), raw[1]);
        b.data.assign(raw.begin() + 2, raw.begin() + 2 + static_cast<long>(size));
        Bytes again = block(b.number, b.data, crc);
        EXPECT_TRUE(std::equal(again.begin() + 1, again.end(), raw.begin())) << "check value";
        return b;
    }

    PtyPeer peer;
    TempDir dir;
    StatusLog log;
    XferControl ctl{};
    CommPort* port = nullptr;
};

TEST_F(XModemTest, OneKSenderRefusedByChecksumReceiverSendsNothing)
{
    writeFile(dir / "f.bin", pattern(3000));
    auto result = send(dir / "f.bin", true);
    peer.write(NAK);
    EXPECT_EQ(result.get(), 1);
    EXPECT_TRUE(peer.drain(200).empty());
    ASSERT_GE(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[log.messages.size() - 2], XFMSG_BAD_CHECK);
    EXPECT_EQ(log.last(), XFMSG_FAILED);
}

TEST_F(XModemTest, OneKSenderSwitchesToShortBlocksForTheTail)
{
    struct Case {
        size_t size;
        std::vector<size_t> blocks; // block sizes in order
        size_t fill;                // SUB bytes in the last block
    } cases[] = {
        {1000, {1024}, 24},
        {500, {128, 128, 128, 128}, 12},
        {1500, {1024, 128, 128, 128, 128}, 36},
        {2048, {1024, 1024}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Bytes data = pattern(c.size, static_cast<uint32_t>(c.size));
        writeFile(dir / "f.bin", data);
        auto result = send(dir / "f.bin", true);
        peer.write('C');
        Bytes got;
        uint8_t number = 1;
        for (size_t expected : c.blocks) {
            SentBlock b = readBlock();
            EXPECT_EQ(b.data.size(), expected);
            EXPECT_EQ(b.number, number++);
            got.insert(got.end(), b.data.begin(), b.data.end());
            peer.write(ACK);
        }
        EXPECT_EQ(peer.readByte(), EOT) << "no extra block of fill";
        peer.write(ACK);
        EXPECT_EQ(result.get(), 0);
        ASSERT_EQ(got.size(), c.size + c.fill);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
        EXPECT_TRUE(
            std::all_of(got.begin() + static_cast<long>(c.size), got.end(), [](uint8_t b) { return b == 0x1A; }));
        EXPECT_EQ(log.last(), XFMSG_SUCCESS);
        log.messages.clear();
    }
}

TEST_F(XModemTest, ChecksumSenderResendsOnNakAndStopsOnCancelBeforeEot)
{
    Bytes data = pattern(200);
    writeFile(dir / "f.bin", data);
    auto result = send(dir / "f.bin", false);
    peer.write(NAK); // checksum mode
    SentBlock first = readBlock(false);
    EXPECT_EQ(first.number, 1);
    peer.write(NAK);
    SentBlock again = readBlock(false);
    EXPECT_EQ(again.data, first.data);
    peer.write(ACK);
    SentBlock last = readBlock(false);
    EXPECT_EQ(last.number, 2);
    // Regression: a resent block must not make the next block repeat its data.
    EXPECT_EQ(Bytes(first.data.begin(), first.data.end()), Bytes(data.begin(), data.begin() + 128));
    EXPECT_EQ(Bytes(last.data.begin(), last.data.begin() + 72), Bytes(data.begin() + 128, data.end()));
    peer.write(CAN);
    EXPECT_EQ(result.get(), 1);
    EXPECT_TRUE(peer.drain(200).empty()) << "no EOT after a cancel";
    EXPECT_TRUE(log.has(XFMSG_RETRY_BLOCK));
    EXPECT_TRUE(log.has(XFMSG_BEGIN_XMODEM));
    ASSERT_GE(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[log.messages.size() - 2], XFMSG_REMOTE_CANCEL);
    EXPECT_EQ(log.last(), XFMSG_FAILED);
}

TEST_F(XModemTest, SenderSendsABlockAgainWhenItsAnswerDoesNotCome)
{
    // The receiver swallows block 2 without a word (as lrzsz's rx does with input that comes
    // right after its ACK), misses the first EOT and asks for it with NAK, and its ACK to the
    // second EOT never arrives (lost as it exits). After a time-out the sender waits only 3 s
    // for the answer to its repeat; at this scale the peer has 0.6 s to give it.
    kxcomio::XferSetTimeScale(20);
    Bytes data = pattern(300, 5);
    writeFile(dir / "f.bin", data);
    auto result = send(dir / "f.bin", false);
    peer.write('C');
    Bytes got;
    std::vector<uint8_t> numbers;
    for (int send = 0; send < 4; ++send) {
        SentBlock b = readBlock();
        ASSERT_EQ(b.header, SOH);
        numbers.push_back(b.number);
        if (send == 1)
            continue; // swallowed: no answer at all
        got.insert(got.end(), b.data.begin(), b.data.end());
        peer.write(ACK);
    }
    EXPECT_EQ(numbers, (std::vector<uint8_t>{1, 2, 2, 3}));
    EXPECT_EQ(peer.readByte(), EOT);
    peer.write(NAK);
    EXPECT_EQ(peer.readByte(), EOT) << "EOT again after a NAK";
    EXPECT_EQ(result.get(), 0) << "no answer to the repeated EOT: the data all arrived";
    ASSERT_EQ(got.size(), 384u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
    EXPECT_EQ(std::count(log.messages.begin(), log.messages.end(), XFMSG_SENDER_TIMEOUT), 1);
    EXPECT_FALSE(log.has(XFMSG_TOO_MANY_RETRIES));
    EXPECT_EQ(log.last(), XFMSG_SUCCESS);
}

TEST_F(XModemTest, SenderGivesUpWhenItsBlocksAreNeverAnswered)
{
    writeFile(dir / "f.bin", pattern(100));
    auto result = send(dir / "f.bin", false);
    peer.write('C');
    for (int send = 0; send < 12; ++send) {
        SentBlock b = readBlock();
        ASSERT_EQ(b.header, SOH) << "send " << send;
        EXPECT_EQ(b.number, 1);
    }
    EXPECT_EQ(peer.read(8, 2000), Bytes(8, CAN)) << "no thirteenth copy";
    EXPECT_EQ(result.get(), 1);
    EXPECT_EQ(std::count(log.messages.begin(), log.messages.end(), XFMSG_SENDER_TIMEOUT), 12);
    ASSERT_GE(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[log.messages.size() - 2], XFMSG_TOO_MANY_RETRIES);
    EXPECT_EQ(log.last(), XFMSG_FAILED);
}

TEST_F(XModemTest, SenderGivesUpOnAReceiverThatNeverAnswers)
{
    writeFile(dir / "f.bin", pattern(100));
    auto result = send(dir / "f.bin", false);
    EXPECT_EQ(result.get(), 1);
    EXPECT_TRUE(peer.drain(100).empty());
    ASSERT_GE(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[log.messages.size() - 2], XFMSG_SENDER_TIMEOUT);
    EXPECT_EQ(log.last(), XFMSG_FAILED);
}

TEST_F(XModemTest, ReceiverTakesAnEotAsTheFirstAnswerAsAnEmptyFile)
{
    // A sender with an empty file has no block to send: it answers the request with EOT.
    for (bool large : {false, true}) {
        SCOPED_TRACE(large ? "1K" : "128");
        writeFile(dir / "in.bin", pattern(50)); // an older file of that name is replaced
        auto result = receive(dir / "in.bin", large);
        EXPECT_EQ(peer.readByte(), 'C');
        peer.write(EOT);
        EXPECT_EQ(peer.readByte(), ACK);
        EXPECT_EQ(result.get(), 0);
        EXPECT_TRUE(readFile(dir / "in.bin").empty());
        EXPECT_EQ(log.last(), XFMSG_SUCCESS);
        EXPECT_TRUE(peer.drain(100).empty()) << "no further request";
    }
}

TEST_F(XModemTest, SenderOfAnEmptyFileSendsOnlyEot)
{
    writeFile(dir / "empty.bin", Bytes{});
    auto result = send(dir / "empty.bin", false);
    peer.write('C');
    EXPECT_EQ(peer.readByte(), EOT);
    peer.write(ACK);
    EXPECT_EQ(result.get(), 0);
    EXPECT_EQ(log.last(), XFMSG_SUCCESS);
}

TEST_F(XModemTest, ALineThatGoesAwaySaysSo)
{
    writeFile(dir / "f.bin", pattern(3000));
    auto result = send(dir / "f.bin", false);
    peer.write('C');
    SentBlock b = readBlock();
    ASSERT_EQ(b.header, SOH);
    peer.hangUp();
    EXPECT_EQ(result.get(), 1);
    EXPECT_TRUE(log.has(XFMSG_LINE_GONE));
    EXPECT_FALSE(log.has(XFMSG_TOO_MANY_RETRIES));
    EXPECT_FALSE(log.has(XFMSG_SENDER_TIMEOUT));
}

TEST_F(XModemTest, ReceiverSaysWhenTheLineGoesAway)
{
    auto result = receive(dir / "in.bin", false);
    EXPECT_EQ(peer.readByte(), 'C');
    peer.write(block(1, pattern(128, 3)));
    EXPECT_EQ(peer.readByte(), ACK);
    peer.hangUp();
    EXPECT_EQ(result.get(), 1);
    EXPECT_TRUE(log.has(XFMSG_LINE_GONE));
    EXPECT_FALSE(log.has(XFMSG_TOO_MANY_RETRIES));
}

TEST_F(XModemTest, ReceiverFallsBackToChecksumAndRefusesOneKBlocks)
{
    auto result = receive(dir / "in.bin", true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(peer.readByte(), 'C');
    EXPECT_EQ(peer.readByte(), NAK) << "checksum requests from the fourth try";
    Bytes first = pattern(128, 7);
    peer.write(block(1, first, false));
    EXPECT_EQ(peer.readByte(), ACK);
    peer.write(STX); // a 1K block is no longer accepted
    EXPECT_EQ(peer.readByte(), NAK);
    Bytes second = pattern(128, 8);
    peer.write(block(2, second, false));
    EXPECT_EQ(peer.readByte(), ACK);
    peer.write(EOT);
    EXPECT_EQ(peer.readByte(), ACK);
    EXPECT_EQ(result.get(), 0);
    EXPECT_TRUE(log.has(XFMSG_INVALID_SOH));
    EXPECT_TRUE(log.has(XFMSG_BEGIN_XMODEM));
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(readFile(dir / "in.bin"), expected);
}

TEST_F(XModemTest, ReceiverWritesRepeatsInPlaceAndFollowsTheBlockNumberWrap)
{
    auto result = receive(dir / "in.bin", false);
    ASSERT_EQ(peer.readByte(), 'C');
    Bytes expected;
    for (int n = 1; n <= 260; ++n) {
        Bytes data = pattern(128, static_cast<uint32_t>(n));
        peer.write(block(static_cast<uint8_t>(n), data));
        ASSERT_EQ(peer.readByte(), ACK) << "block " << n;
        expected.insert(expected.end(), data.begin(), data.end());
        if (n == 5 || n == 256) {
            // Our ACK "was lost": the same block again, written over the same place.
            peer.write(block(static_cast<uint8_t>(n), data));
            ASSERT_EQ(peer.readByte(), ACK) << "repeat of " << n;
        }
        if (n == 9) {
            Bytes bad = block(static_cast<uint8_t>(n + 1), pattern(128, 99));
            bad[50] ^= 0xFF;
            peer.write(bad);
            ASSERT_EQ(peer.readByte(), NAK) << "bad CRC";
        }
    }
    peer.write(EOT);
    EXPECT_EQ(peer.readByte(), ACK);
    EXPECT_EQ(result.get(), 0);
    EXPECT_EQ(readFile(dir / "in.bin"), expected);
    EXPECT_TRUE(log.has(XFMSG_BAD_CHECK));
    EXPECT_EQ(log.last(), XFMSG_SUCCESS);
}

TEST_F(XModemTest, ReceiverCancelsOnAnOutOfSequenceBlock)
{
    auto result = receive(dir / "in.bin", false);
    ASSERT_EQ(peer.readByte(), 'C');
    peer.write(block(1, pattern(128)));
    ASSERT_EQ(peer.readByte(), ACK);
    peer.write(block(3, pattern(128)));
    Bytes answer = peer.drain(400);
    EXPECT_EQ(result.get(), 1);
    ASSERT_GE(answer.size(), 8u);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 8), Bytes(8, CAN)) << "no NAK first";
    EXPECT_TRUE(log.has(XFMSG_INVALID_BLOCK));
    EXPECT_EQ(log.last(), XFMSG_FAILED);
    EXPECT_EQ(readFile(dir / "in.bin").size(), 128u) << "the partial file stays";
}

TEST_F(XModemTest, ReceiverRefusedByFileExistsAnswerCancels)
{
    writeFile(dir / "in.bin", Bytes{1, 2, 3});
    using WithContext = uint32_t (*)(const char*, XferControl*);
    static std::string asked;
    static XferControl* context = nullptr;
    WithContext refuse = [](const char* path, XferControl* c) {
        asked = path;
        context = c;
        return uint32_t{0};
    };
    ctl.fsFlags |= XF_PASSCONTEXT;
    ctl.pfnFileExists = reinterpret_cast<PFNXFERFILEEXISTS>(reinterpret_cast<void (*)()>(refuse));
    using StatusWithContext = uint32_t (*)(uint16_t, const void*, XferControl*);
    StatusWithContext status = [](uint16_t msg, const void* datum, XferControl*) {
        return StatusLog::record(msg, datum);
    };
    ctl.pfnStatus = reinterpret_cast<PFNXFERSTATUS>(reinterpret_cast<void (*)()>(status));
    using AbortWithContext = uint32_t (*)(XferControl*);
    AbortWithContext never = [](XferControl*) { return uint32_t{0}; };
    ctl.pfnAbortCheck = reinterpret_cast<PFNXFERABORTCHECK>(reinterpret_cast<void (*)()>(never));
    std::string path = dir / "in.bin";
    EXPECT_EQ(XferReceiveXModem(port, path.c_str(), 0, &ctl), 1);
    EXPECT_EQ(asked, path);
    EXPECT_EQ(context, &ctl);
    EXPECT_EQ(log.last(), XFMSG_CANNOT_OPEN);
    EXPECT_EQ(peer.read(8, 2000), Bytes(8, CAN));
    EXPECT_EQ(readFile(path), (Bytes{1, 2, 3}));
}

TEST_F(XModemTest, PortSettingsAreGivenBack)
{
    // A pty keeps 8 data bits whatever is asked, so flow control and time-outs show it.
    ASSERT_EQ(CommSetXonXoff(port, 1), 0);
    ASSERT_EQ(CommSetTimeOut(port, 400, 300, 6), 0);
    uint16_t timeout = 0, handshake = 0, flow = 0, flags = 0;
    ASSERT_EQ(CommQueryControl(port, &timeout, &handshake, &flow, &flags), 0);
    uint16_t readTimeout = 0, writeTimeout = 0, mode = 0;
    ASSERT_EQ(CommQueryTimeOut(port, &readTimeout, &writeTimeout, &mode), 0);
    writeFile(dir / "f.bin", pattern(10));
    auto result = send(dir / "f.bin", false);
    peer.write('C');
    readBlock();
    uint16_t flowDuring = 0;
    CommQueryControl(port, nullptr, nullptr, &flowDuring, nullptr);
    EXPECT_EQ(flowDuring & 3, 0) << "no XON/XOFF while the transfer runs";
    peer.write(ACK);
    EXPECT_EQ(peer.readByte(), EOT);
    peer.write(ACK);
    EXPECT_EQ(result.get(), 0);
    uint16_t timeout2 = 0, handshake2 = 0, flow2 = 0, flags2 = 0;
    ASSERT_EQ(CommQueryControl(port, &timeout2, &handshake2, &flow2, &flags2), 0);
    EXPECT_EQ(flow2, flow);
    EXPECT_EQ(handshake2, handshake);
    EXPECT_EQ(flags2, flags);
    uint16_t readTimeout2 = 0, writeTimeout2 = 0, mode2 = 0;
    ASSERT_EQ(CommQueryTimeOut(port, &readTimeout2, &writeTimeout2, &mode2), 0);
    EXPECT_EQ(readTimeout2, readTimeout);
    EXPECT_EQ(writeTimeout2, writeTimeout);
    EXPECT_EQ(mode2, mode);
    EXPECT_EQ(port->pBuffHandler, nullptr) << "the handler the transfer started is stopped";
}

} // namespace
