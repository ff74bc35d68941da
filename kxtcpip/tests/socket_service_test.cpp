// The ten entry points over real loopback connections: the test listens, the service
// connects, and the test plays the peer on the accepted descriptor.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "connector.h"
#include "kxtcpip.h"
#include "socket_io.h"
#include "support/loopback.h"

namespace {

using namespace tcptest;
using namespace std::chrono_literals;

// An open connection: the service's handle and the test's end of it.
class Connected : public ::testing::Test {
protected:
    void connect(int family = AF_INET)
    {
        listener = std::make_unique<Listener>(family);
        ASSERT_TRUE(listener->ok());
        ASSERT_EQ(KXTCPIP_OPENSOCKET(listener->name().c_str(), &handle), 0);
        ASSERT_NE(handle, 0);
        peer = listener->accept();
        ASSERT_GE(peer, 0);
    }
    void SetUp() override
    {
        ASSERT_EQ(KXTCPIP_INITIALIZE(), 0);
        connect();
    }
    void TearDown() override
    {
        if (handle != 0)
            KXTCPIP_CLOSESOCKET(handle);
        if (peer >= 0)
            ::close(peer);
    }
    bool waiting(uint16_t n)
    {
        return eventually([&] { return KXTCPIP_QUERYSOCKETCHARREADY(handle) >= n; });
    }
    Bytes readAll(size_t size)
    {
        Bytes got;
        uint8_t buffer[65535];
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        while (got.size() < size && std::chrono::steady_clock::now() < end) {
            uint16_t count = 0;
            if (KXTCPIP_READSOCKET(handle, buffer, sizeof buffer, &count) != 0)
                break;
            got.insert(got.end(), buffer, buffer + count);
            if (count == 0)
                std::this_thread::sleep_for(1ms);
        }
        return got;
    }

    std::unique_ptr<Listener> listener;
    uint16_t handle = 0;
    int peer = -1;
};

TEST_F(Connected, DescriptorIsNonBlockingCloseOnExecWithoutNagle)
{
    const int fd = KXTCPIP_SOCKETDESCRIPTOR(handle);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    int nodelay = 0;
    socklen_t length = sizeof nodelay;
    ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, &length), 0);
    EXPECT_NE(nodelay, 0);
}

TEST_F(Connected, NothingWaitingIsNoError)
{
    uint8_t buffer[16];
    uint16_t count = 7;
    EXPECT_EQ(KXTCPIP_READSOCKET(handle, buffer, sizeof buffer, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KXTCPIP_READSOCKETCHAR(handle), KXTCPIP_NO_CHAR);
    EXPECT_EQ(KXTCPIP_QUERYSOCKETCHARREADY(handle), 0);
    EXPECT_EQ(KXTCPIP_FLUSHSOCKETINQUEUE(handle), 0);
    count = 7;
    EXPECT_EQ(KXTCPIP_READSOCKET(handle, nullptr, 0, &count), 0) << "a size of 0 is not an end of input";
    EXPECT_EQ(count, 0);
}

TEST_F(Connected, BytesGoBothWays)
{
    ASSERT_TRUE(writeAll(peer, {'h', 'e', 'l', 'l', 'o', 0, 255}));
    ASSERT_TRUE(waiting(7));
    EXPECT_EQ(KXTCPIP_QUERYSOCKETCHARREADY(handle), 7);
    EXPECT_EQ(KXTCPIP_READSOCKETCHAR(handle), 'h');
    uint8_t buffer[4];
    uint16_t count = 0;
    EXPECT_EQ(KXTCPIP_READSOCKET(handle, buffer, sizeof buffer, &count), 0);
    EXPECT_EQ(Bytes(buffer, buffer + count), (Bytes{'e', 'l', 'l', 'o'}));
    EXPECT_EQ(KXTCPIP_READSOCKETCHAR(handle), 0);
    EXPECT_EQ(KXTCPIP_READSOCKETCHAR(handle), 255);
    EXPECT_EQ(KXTCPIP_READSOCKETCHAR(handle), KXTCPIP_NO_CHAR);

    EXPECT_EQ(KXTCPIP_WRITESOCKET(handle, "abc", 3, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(KXTCPIP_WRITESOCKETCHAR(handle, 0x1FF), 0) << "the low 8 bits go";
    EXPECT_EQ(readCount(peer, 4), (Bytes{'a', 'b', 'c', 0xFF}));
}

TEST_F(Connected, QueryIsCappedAt16Bits)
{
    const Bytes big = pattern(200000);
    std::thread sender([&] { writeAll(peer, big); });
    ASSERT_TRUE(eventually([&] { return KXTCPIP_QUERYSOCKETCHARREADY(handle) == 0xFFFF; }));
    EXPECT_EQ(readAll(big.size()), big);
    sender.join();
}

TEST_F(Connected, FlushDropsWhatIsWaitingOnly)
{
    ASSERT_TRUE(writeAll(peer, pattern(100000)));
    ASSERT_TRUE(eventually([&] {
        int n = 0;
        ::ioctl(KXTCPIP_SOCKETDESCRIPTOR(handle), FIONREAD, &n);
        return n == 100000;
    }));
    EXPECT_EQ(KXTCPIP_FLUSHSOCKETINQUEUE(handle), 0);
    EXPECT_EQ(KXTCPIP_QUERYSOCKETCHARREADY(handle), 0);
    ASSERT_TRUE(writeAll(peer, {42}));
    ASSERT_TRUE(waiting(1));
    EXPECT_EQ(KXTCPIP_READSOCKETCHAR(handle), 42);
}

TEST_F(Connected, SeveralMegabytesBothWaysAtOnce)
{
    const Bytes up = pattern(6 << 20, 7), down = pattern(5 << 20, 9);
    Bytes received;
    std::thread peerSide([&] {
        std::thread reader([&] { received = readCount(peer, up.size()); });
        writeAll(peer, down);
        reader.join();
    });
    std::thread writer([&] {
        for (size_t at = 0; at < up.size();) {
            const uint16_t n = static_cast<uint16_t>(std::min<size_t>(up.size() - at, 65535));
            uint16_t count = 0;
            ASSERT_EQ(KXTCPIP_WRITESOCKET(handle, up.data() + at, n, &count), 0);
            ASSERT_EQ(count, n) << "a write takes everything";
            at += count;
        }
    });
    EXPECT_EQ(readAll(down.size()), down);
    writer.join();
    peerSide.join();
    EXPECT_EQ(received, up);
}

TEST_F(Connected, PeerClosingIsSeenAsEndOfInputAfterTheLastByte)
{
    ASSERT_TRUE(writeAll(peer, {1, 2, 3}));
    ::close(peer);
    peer = -1;
    ASSERT_TRUE(waiting(3));
    uint8_t buffer[8];
    uint16_t count = 0;
    ASSERT_EQ(KXTCPIP_READSOCKET(handle, buffer, sizeof buffer, &count), 0);
    EXPECT_EQ(count, 3) << "what the peer sent before it left is delivered first";
    ASSERT_TRUE(eventually([&] { return KXTCPIP_READSOCKET(handle, buffer, sizeof buffer, &count) == EIO; }));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KXTCPIP_READSOCKETCHAR(handle), KXTCPIP_NO_CHAR);
    EXPECT_EQ(KXTCPIP_QUERYSOCKETCHARREADY(handle), 0);
    EXPECT_EQ(KXTCPIP_FLUSHSOCKETINQUEUE(handle), 0);
}

TEST_F(Connected, WritingToAPeerThatLeftFailsWithoutASignal)
{
    // An abortive close: the peer's side resets, and our writes must fail rather than kill
    // the process with SIGPIPE.
    linger abortive{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(peer);
    peer = -1;
    const Bytes data = pattern(4096);
    uint16_t status = 0;
    ASSERT_TRUE(eventually([&] {
        uint16_t count = 0;
        status = KXTCPIP_WRITESOCKET(handle, data.data(), static_cast<uint16_t>(data.size()), &count);
        return status != 0;
    }));
    EXPECT_TRUE(status == EPIPE || status == ECONNRESET) << status;
    EXPECT_NE(KXTCPIP_WRITESOCKETCHAR(handle, 'x'), 0);
}

TEST_F(Connected, AStalledPeerEndsAWriteWithTheCountTaken)
{
    // The peer reads nothing: once both socket buffers are full the write waits for the stall
    // limit and reports how far it got (shortened here; the service waits 60 seconds).
    const Bytes data = pattern(64 << 20);
    const kxtcpip::IoResult r = kxtcpip::sendAll(KXTCPIP_SOCKETDESCRIPTOR(handle), data.data(), data.size(), 200ms);
    EXPECT_EQ(r.error, 0);
    EXPECT_GT(r.count, 0u);
    EXPECT_LT(r.count, data.size());
    EXPECT_EQ(readCount(peer, r.count), Bytes(data.begin(), data.begin() + static_cast<long>(r.count)));
}

TEST(CloseSocket, UnreadInputDoesNotCostTheLastBytesWritten)
{
    // Input left unread at close would make the system reset the connection, dropping what
    // still sits in the send queue. The peer's small receive buffer keeps bytes there.
    Listener listener;
    ASSERT_TRUE(listener.ok());
    const int small = 4096;
    ::setsockopt(listener.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    uint16_t handle = 0;
    ASSERT_EQ(KXTCPIP_OPENSOCKET(listener.name().c_str(), &handle), 0);
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(writeAll(peer, pattern(5000)));
    ASSERT_TRUE(eventually([&] { return KXTCPIP_QUERYSOCKETCHARREADY(handle) == 5000; }));

    const int fd = KXTCPIP_SOCKETDESCRIPTOR(handle);
    const Bytes last = pattern(4 << 20, 3);
    size_t queued = 0;
    for (ssize_t n; (n = ::send(fd, last.data() + queued, last.size() - queued, MSG_DONTWAIT)) > 0;)
        queued += static_cast<size_t>(n);
    ASSERT_GT(queued, 0u);
    EXPECT_EQ(KXTCPIP_CLOSESOCKET(handle), 0);
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the descriptor is closed";
    EXPECT_EQ(readCount(peer, queued + 1), Bytes(last.begin(), last.begin() + static_cast<long>(queued)))
        << "everything written, then the end";
    ::close(peer);
}

TEST_F(Connected, AClosedHandleIsForgotten)
{
    EXPECT_EQ(KXTCPIP_CLOSESOCKET(handle), 0);
    uint16_t count = 9;
    EXPECT_EQ(KXTCPIP_CLOSESOCKET(handle), EBADF);
    uint8_t buffer[4];
    EXPECT_EQ(KXTCPIP_READSOCKET(handle, buffer, sizeof buffer, &count), EBADF);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KXTCPIP_WRITESOCKET(handle, "x", 1, &count), EBADF);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KXTCPIP_WRITESOCKETCHAR(handle, 'x'), EBADF);
    EXPECT_EQ(KXTCPIP_FLUSHSOCKETINQUEUE(handle), EBADF);
    EXPECT_EQ(KXTCPIP_READSOCKETCHAR(handle), KXTCPIP_NO_CHAR);
    EXPECT_EQ(KXTCPIP_QUERYSOCKETCHARREADY(handle), 0);
    EXPECT_EQ(KXTCPIP_SOCKETDESCRIPTOR(handle), -1);
    EXPECT_EQ(readCount(peer, 1), Bytes{}) << "the peer sees the end";
    handle = 0;
}

TEST_F(Connected, NullArgumentsAreRefused)
{
    uint16_t count = 0;
    uint8_t buffer[2];
    EXPECT_EQ(KXTCPIP_READSOCKET(handle, buffer, 2, nullptr), EINVAL);
    EXPECT_EQ(KXTCPIP_READSOCKET(handle, nullptr, 2, &count), EINVAL);
    EXPECT_EQ(KXTCPIP_WRITESOCKET(handle, nullptr, 2, &count), EINVAL);
    EXPECT_EQ(KXTCPIP_WRITESOCKET(handle, buffer, 2, nullptr), EINVAL);
    EXPECT_EQ(KXTCPIP_WRITESOCKET(handle, nullptr, 0, &count), 0);
    EXPECT_EQ(KXTCPIP_OPENSOCKET(nullptr, &count), EINVAL);
    EXPECT_EQ(KXTCPIP_OPENSOCKET(listener->name().c_str(), nullptr), EINVAL);
}

TEST_F(Connected, OverIPv6)
{
    if (!ipv6Loopback())
        GTEST_SKIP() << "no IPv6 loopback here";
    TearDown();
    handle = 0;
    peer = -1;
    connect(AF_INET6);
    uint16_t count = 0;
    ASSERT_EQ(KXTCPIP_WRITESOCKET(handle, "six", 3, &count), 0);
    EXPECT_EQ(readCount(peer, 3), (Bytes{'s', 'i', 'x'}));
}

TEST(OpenSocket, FailuresGiveTheirCodesAndNoHandle)
{
    const ClosedPort closed;
    // A label longer than 63 characters cannot be asked for in DNS: the lookup fails without
    // sending anything off this machine.
    const std::string unknown = "AF_INET:" + std::string(64, 'x') + ".invalid:23";
    struct Case {
        std::string name;
        uint16_t status;
    };
    const Case cases[] = {
        {"AF_INET:", EINVAL},
        {"AF_INET:host", EINVAL},
        {"AF_INET:host:notaport", EINVAL},
        {"AF_INET:host:70000", EINVAL},
        {"AF_INETX:127.0.0.1:23", EINVAL},
        {"AF_INET:[::1]:" + std::to_string(closed.port()), ENXIO}, // no IPv4 address in an IPv6 literal
        {unknown, ENXIO},
        {"AF_INET:127.0.0.1:" + std::to_string(closed.port()), ECONNREFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t handle = 4321;
        EXPECT_EQ(KXTCPIP_OPENSOCKET(c.name.c_str(), &handle), c.status);
        EXPECT_EQ(handle, 4321) << "the handle is left alone";
    }
}

TEST(OpenSocket, ConnectGivesUpAtTheTimeOut)
{
    // A listener whose queue is full drops further connection requests, so a connect to it
    // neither succeeds nor is refused until it gives up.
    Listener full(AF_INET, 0);
    ASSERT_TRUE(full.ok());
    std::vector<int> queued;
    kxtcpip::PortName name{AF_INET, "127.0.0.1", full.port()};
    kxtcpip::Connected last;
    for (int i = 0; i < 8; ++i) {
        last = kxtcpip::connectTo(name, 300ms);
        if (last.fd < 0)
            break;
        queued.push_back(last.fd);
    }
    EXPECT_EQ(last.fd, -1);
    EXPECT_EQ(last.error, ETIMEDOUT);
    for (int fd : queued)
        ::close(fd);
}

TEST(OpenSocket, LookupFailuresBecomeSystemCodes)
{
    EXPECT_EQ(kxtcpip::lookupError(EAI_NONAME, 0), ENXIO);
    EXPECT_EQ(kxtcpip::lookupError(EAI_AGAIN, 0), EAGAIN);
    EXPECT_EQ(kxtcpip::lookupError(EAI_MEMORY, 0), ENOMEM);
    EXPECT_EQ(kxtcpip::lookupError(EAI_SYSTEM, EMFILE), EMFILE);
}

} // namespace
