// A line that goes away in the middle of a ZModem transfer: the test, playing the far end,
// closes the master side of a pty (the line hangs up) or its end of a loopback TCP connection
// (the remote closes). The transfer must notice at once instead of waiting its time-outs out:
// it ends failed saying that the line was hung up or the connection closed (292, not the
// time-out and retries messages), and a receiver keeps the part it has. All waits are stretched tenfold here, so a transfer that waited its
// time-outs out would run into the test's generous deadline (and report 288).
#include <csignal>
#include <future>
#include <memory>

#include "../../kxtcpip/tests/support/loopback.h"
#include "xfer/frame.h"
#include "zmodem_support.h"

using namespace zmtest;

namespace {

constexpr auto kGenerousDeadline = std::chrono::seconds(60);

class ZModemHangUpTest : public ::testing::TestWithParam<Link> {
protected:
    void SetUp() override
    {
        std::signal(SIGPIPE, SIG_IGN); // the peer may still write when our side has gone
        kxcomio::XferSetTimeScale(1000);
        t.giveUpAt = std::chrono::steady_clock::now() + kGenerousDeadline;
    }
    void TearDown() override
    {
        kxcomio::XferSetTimeScale(100);
        if (port)
            CommClose(port);
    }

    // Our port and the far end: the master of a pty whose slave we open, or the accepted end
    // of the connection we open as AF_INET:127.0.0.1:<port>.
    ScriptedPeer& connect()
    {
        if (GetParam() == Link::Pty) {
            peer = std::make_unique<ScriptedPeer>();
            port = CommOpen2(peer->portName().c_str());
        } else {
            tcptest::Listener listener;
            port = CommOpen2(listener.name().c_str());
            peer = std::make_unique<ScriptedPeer>(listener.accept());
        }
        EXPECT_NE(port, nullptr) << "open error " << Comm_Err(nullptr);
        return *peer;
    }

    void expectEndedAtOnceAsLineGone()
    {
        EXPECT_FALSE(t.has(XFMSG_USER_CANCEL)) << "the transfer waited until the test gave up";
        EXPECT_FALSE(t.has(XFMSG_REMOTE_CANCEL));
        EXPECT_FALSE(t.has(XFMSG_SENDER_TIMEOUT));
        EXPECT_FALSE(t.has(XFMSG_TOO_MANY_RETRIES));
        EXPECT_EQ(t.last(), XFMSG_LINE_GONE);
    }

    Transfer t;
    std::unique_ptr<ScriptedPeer> peer;
    CommPort* port = nullptr;
};

TEST_P(ZModemHangUpTest, ReceiverEndsAtOnceAndKeepsThePart)
{
    TempDir dir;
    ScriptedPeer& p = connect();
    ASSERT_NE(port, nullptr);
    auto result =
        std::async(std::launch::async, [&] { return XferReceiveZModem(port, 0, dir.path().c_str(), &t.ctl); });
    ASSERT_TRUE(p.expectHeader(ZRINIT));
    p.sendBinary(ZHeader::withFlags(ZFILE, ZCBIN), true);
    const std::string info = std::string("part.bin") + '\0' + "1000000 0";
    p.sendSubpacket(Bytes(info.begin(), info.end()), ZCRCW, true);
    auto rpos = p.expectHeader(ZRPOS);
    ASSERT_TRUE(rpos);
    EXPECT_EQ(rpos->header.position(), 0u);

    // Twenty subpackets, the last asking for an acknowledgement: once it comes, all of them
    // are in the receiver's hands and the sender disappears.
    const Bytes data = randomBytes(20 * 1024, 4);
    p.sendBinary(ZHeader::withPosition(ZDATA, 0), true);
    for (size_t at = 0; at < data.size(); at += 1024) {
        const Bytes piece(data.begin() + long(at), data.begin() + long(at + 1024));
        p.sendSubpacket(piece, at + 1024 < data.size() ? ZCRCG : ZCRCQ, true);
    }
    auto ack = p.expectHeader(ZACK);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->header.position(), data.size());
    p.hangUp();

    EXPECT_EQ(result.get(), 1);
    expectEndedAtOnceAsLineGone();
    EXPECT_TRUE(readFile(dir / "part.bin") == data) << "the part is kept, cut to what arrived";
}

TEST_P(ZModemHangUpTest, SenderEndsAtOnce)
{
    TempDir dir;
    writeFile(dir / "big.bin", randomBytes(8u << 20, 6));
    ScriptedPeer& p = connect();
    ASSERT_NE(port, nullptr);
    const std::string files = "\"" + (dir / "big.bin") + "\"";
    auto result =
        std::async(std::launch::async, [&] { return XferSendZModem(port, files.c_str(), XFZ_NODIRS, &t.ctl); });
    ASSERT_TRUE(p.expectHeader(ZRQINIT));
    p.sendHex(ZHeader::withFlags(ZRINIT, CANFDX | CANOVIO | CANFC32));
    ASSERT_TRUE(p.expectHeader(ZFILE));
    EXPECT_EQ(p.readSubpacket(true).status, kZDataGood);
    p.sendHex(ZHeader::withPosition(ZRPOS, 0));
    ASSERT_TRUE(p.expectHeader(ZDATA));
    EXPECT_EQ(p.readSubpacket(true).status, kZDataGood);
    p.hangUp();

    EXPECT_EQ(result.get(), 1);
    expectEndedAtOnceAsLineGone();
}

INSTANTIATE_TEST_SUITE_P(Links, ZModemHangUpTest, ::testing::Values(Link::Pty, Link::Tcp), linkName);

// The transfer frame's reads: what came before the remote closed is delivered first; after
// it a read answers at once, and XferLinkError tells why.
TEST(TransferReads, LineThatHasGoneAnswersAtOnceAfterWhatCameBefore)
{
    std::signal(SIGPIPE, SIG_IGN);
    tcptest::Listener listener;
    CommPort* port = CommOpen2(listener.name().c_str());
    ASSERT_NE(port, nullptr);
    const int far = listener.accept();
    ASSERT_GE(far, 0);
    BuffHandlerParms parms{};
    parms.pPort = port;
    parms.usInBuffSize = 1024;
    parms.usOutBuffSize = 1024;
    ASSERT_EQ(CommInitBuffHandler(&parms), 0);

    ASSERT_EQ(::write(far, "abc", 3), 3);
    ::close(far);
    EXPECT_EQ(kxcomio::XferLinkError(port), 0) << "not while bytes are still to be read";
    for (char c : std::string("abc"))
        EXPECT_EQ(kxcomio::XferReadChar(port, 20000), uint8_t(c));
    EXPECT_EQ(kxcomio::XferReadChar(port, 20000), kxcomio::kXferNoChar);
    EXPECT_EQ(kxcomio::XferLinkError(port), EIO);

    CommKillBuffHandler(port, nullptr, nullptr);
    CommClose(port);
}

} // namespace
