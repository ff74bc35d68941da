// Our ZModem sender when the receiver stops reading but the line stays up: rz is killed while
// socat keeps the pty pair open, so our writes find no room. A cancel from the user must end
// the transfer (cancel sequence, exit non-zero) instead of waiting in a write for ever, and
// without a cancel the protocol's time-outs end it.
#include <future>

#include "zmodem_support.h"
#include "xfer/frame.h"

using namespace zmtest;

namespace {

class ZModemStalledLine : public ::testing::Test {
protected:
    void TearDown() override { kxcomio::XferSetTimeScale(100); }
};

TEST_F(ZModemStalledLine, SenderEndsOnCancelWhenTheReceiverStopsReading)
{
    if (!lrzszInstalled())
        GTEST_SKIP() << "lrzsz or socat is not installed";
    TempDir dir;
    fs::create_directory(dir / "theirs");
    writeFile(dir / "big.bin", randomBytes(256u << 20, 5));
    Transfer t;
    CommPort* port = nullptr;
    std::future<uint16_t> result;
    {
        // Declared after the result: should the transfer hang, closing the relay (the peer's
        // destructor) ends its write before the result is waited for.
        LrzszPeer peer(Link::Pty, dir);
        port = CommOpen2(peer.start("rz -q", dir / "theirs").c_str());
        ASSERT_NE(port, nullptr);
        const std::string list = "\"" + (dir / "big.bin") + "\"";
        result = std::async(std::launch::async, [&] { return XferSendZModem(port, list.c_str(), XFZ_NODIRS, &t.ctl); });
        ASSERT_TRUE(waitForPath(dir / "theirs/big.bin", 30));
        peer.signalPeer(SIGKILL);
        // Let the pty pair's buffers fill up behind the dead receiver.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const auto cancelled = std::chrono::steady_clock::now();
        t.abortNow = true;
        const bool ended = result.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        EXPECT_TRUE(ended) << "the sender still waits in a write";
        if (ended)
            std::printf("ended %lld ms after the cancel\n",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - cancelled)
                                                   .count()));
    }
    EXPECT_EQ(result.get(), 1);
    EXPECT_TRUE(t.has(XFMSG_USER_CANCEL));
    EXPECT_FALSE(t.has(XFMSG_SUCCESS));
    CommClose(port);
}

// Nobody cancels: output that cannot move for the stuck-line time (a minute, a tenth of it
// here with every wait scaled down) ends the transfer as timed out.
TEST_F(ZModemStalledLine, SenderEndsByTimeOutWhenNobodyCancels)
{
    if (!lrzszInstalled())
        GTEST_SKIP() << "lrzsz or socat is not installed";
    kxcomio::XferSetTimeScale(10);
    TempDir dir;
    fs::create_directory(dir / "theirs");
    writeFile(dir / "big.bin", randomBytes(256u << 20, 6));
    Transfer t;
    CommPort* port = nullptr;
    std::future<uint16_t> result;
    {
        LrzszPeer peer(Link::Pty, dir);
        port = CommOpen2(peer.start("rz -q", dir / "theirs").c_str());
        ASSERT_NE(port, nullptr);
        const std::string list = "\"" + (dir / "big.bin") + "\"";
        result = std::async(std::launch::async, [&] { return XferSendZModem(port, list.c_str(), XFZ_NODIRS, &t.ctl); });
        ASSERT_TRUE(waitForPath(dir / "theirs/big.bin", 30));
        peer.signalPeer(SIGKILL);
        EXPECT_TRUE(result.wait_for(std::chrono::seconds(50)) == std::future_status::ready)
            << "the sender still waits in a write";
    }
    EXPECT_EQ(result.get(), 1);
    EXPECT_FALSE(t.has(XFMSG_USER_CANCEL));
    EXPECT_TRUE(t.has(XFMSG_SENDER_TIMEOUT));
    EXPECT_FALSE(t.has(XFMSG_SUCCESS));
    CommClose(port);
}

} // namespace
