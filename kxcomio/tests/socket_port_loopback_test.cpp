// Socket ports over real loopback connections through the real socket service
// (libkxtcpip.so, loaded by the library as it would be in any program): the test listens on
// 127.0.0.1 (and ::1 where there is one), opens "AF_INET:127.0.0.1:<port>" with the port
// calls and plays the peer on the accepted descriptor.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "../../kxtcpip/tests/support/loopback.h"
#include "kxcomio.h"
#include "port/port_io.h"
#include "socket/socket_service.h"

namespace {

using namespace tcptest;
using namespace std::chrono_literals;

class SocketPortLoopback : public ::testing::Test {
protected:
    void open(int family = AF_INET)
    {
        listener = std::make_unique<Listener>(family);
        ASSERT_TRUE(listener->ok());
        port = CommOpen3(listener->name().c_str(), 0);
        ASSERT_NE(port, nullptr) << "error " << Comm_Err(nullptr);
        peer = listener->accept();
        ASSERT_GE(peer, 0);
    }
    void SetUp() override { open(); }
    void TearDown() override
    {
        if (port) {
            if (port->pBuffHandler)
                CommKillBuffHandler(port, nullptr, nullptr);
            EXPECT_EQ(CommClose(port), 0);
        }
        if (peer >= 0)
            ::close(peer);
    }
    bool waiting(uint16_t n)
    {
        return eventually([&] { return CommQueryCharReady(port) >= n; });
    }
    // Reads `size` bytes with CommReadStr in blocks of at most 65535.
    Bytes readStr(size_t size)
    {
        Bytes got;
        Bytes block(65535);
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        while (got.size() < size && std::chrono::steady_clock::now() < end) {
            uint16_t count = 0;
            if (CommReadStr(port, block.data(), static_cast<uint16_t>(block.size()), &count) != 0)
                break;
            got.insert(got.end(), block.begin(), block.begin() + count);
            if (count == 0)
                std::this_thread::sleep_for(1ms);
        }
        return got;
    }
    void writeStr(const Bytes& data)
    {
        for (size_t at = 0; at < data.size();) {
            const uint16_t n = static_cast<uint16_t>(std::min<size_t>(data.size() - at, 65535));
            uint16_t count = 0;
            ASSERT_EQ(CommWriteStr(port, data.data() + at, n, &count), 0);
            ASSERT_EQ(count, n);
            at += n;
        }
    }
    uint16_t startHandler(uint16_t inSize = 4096)
    {
        BuffHandlerParms parms{};
        parms.pPort = port;
        parms.usInBuffSize = inSize;
        parms.usOutBuffSize = 4096;
        return CommInitBuffHandler(&parms);
    }

    std::unique_ptr<Listener> listener;
    CommPort* port = nullptr;
    int peer = -1;
};

TEST_F(SocketPortLoopback, PortCallsMoveBytesBothWays)
{
    EXPECT_EQ(port->ulKind, static_cast<uint32_t>(PORTKIND_SOCKET));
    EXPECT_NE(port->hPort, 0);
    uint16_t count = 0;
    EXPECT_EQ(CommWriteStr(port, "ATZ\r", 4, &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(CommWriteChar(port, '!'), 0);
    EXPECT_EQ(readCount(peer, 5), (Bytes{'A', 'T', 'Z', '\r', '!'}));

    ASSERT_TRUE(writeAll(peer, {'O', 'K', '\r', '\n'}));
    ASSERT_TRUE(waiting(4));
    EXPECT_EQ(CommQueryCharReady(port), 4);
    EXPECT_EQ(CommReadChar(port), 'O');
    EXPECT_EQ(port->fNoData, 0);
    uint8_t buffer[16];
    EXPECT_EQ(CommReadStr(port, buffer, sizeof buffer, &count), 0);
    EXPECT_EQ(Bytes(buffer, buffer + count), (Bytes{'K', '\r', '\n'}));
    EXPECT_EQ(port->fNoData, 0);
}

TEST_F(SocketPortLoopback, NothingWaitingIsNoError)
{
    uint8_t buffer[16];
    uint16_t count = 5;
    EXPECT_EQ(CommReadStr(port, buffer, sizeof buffer, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(port->fNoData, 1);
    EXPECT_EQ(CommReadChar(port), 0xFFFF) << "the service's value for 'no byte'";
    EXPECT_EQ(Comm_Err(port), 0);
    EXPECT_EQ(CommQueryCharReady(port), 0);
}

TEST_F(SocketPortLoopback, FlushInQueueDropsWhatWaits)
{
    ASSERT_TRUE(writeAll(peer, pattern(3000)));
    ASSERT_TRUE(waiting(3000));
    EXPECT_EQ(CommFlushInQueue(port), 0);
    EXPECT_EQ(CommQueryCharReady(port), 0);
    ASSERT_TRUE(writeAll(peer, {7}));
    ASSERT_TRUE(waiting(1));
    EXPECT_EQ(CommReadChar(port), 7);
}

TEST_F(SocketPortLoopback, SeveralMegabytesEachWay)
{
    const Bytes up = pattern(5 << 20, 11), down = pattern(4 << 20, 12);
    Bytes received;
    std::thread peerSide([&] {
        std::thread reader([&] { received = readCount(peer, up.size()); });
        writeAll(peer, down);
        reader.join();
    });
    std::thread writer([&] { writeStr(up); });
    EXPECT_EQ(readStr(down.size()), down);
    writer.join();
    peerSide.join();
    EXPECT_EQ(received, up);
}

TEST_F(SocketPortLoopback, PeerLeavingMidwayIsAReadError)
{
    ASSERT_TRUE(writeAll(peer, pattern(1000)));
    ::close(peer);
    peer = -1;
    EXPECT_EQ(readStr(1000), pattern(1000)) << "what came before the end is delivered";
    uint8_t buffer[16];
    uint16_t count = 3;
    port->fNoData = 0;
    EXPECT_EQ(CommReadStr(port, buffer, sizeof buffer, &count), EIO);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Comm_Err(port), EIO);
    EXPECT_EQ(port->fNoData, 0) << "left alone on failure";
}

TEST_F(SocketPortLoopback, BufferedHandlerWaitsOnTheSocketDescriptor)
{
    EXPECT_GE(kxcomio::portio::inputDescriptor(*port), 0) << "the handler can poll() the socket";
    ASSERT_EQ(startHandler(), 0);
    ASSERT_TRUE(writeAll(peer, {'a', 'b', 'c'}));
    EXPECT_EQ(CommReadBuffChr(port, 10000), 'a');
    uint8_t two[2];
    uint16_t got = 0;
    EXPECT_EQ(CommReadBuffString(port, 10000, two, 2, &got), 0);
    EXPECT_EQ(Bytes(two, two + got), (Bytes{'b', 'c'}));

    uint16_t count = 0;
    EXPECT_EQ(CommWriteStr(port, "ok", 2, &count), 0) << "writes go out while the handler reads";
    EXPECT_EQ(readCount(peer, 2), (Bytes{'o', 'k'}));
}

TEST_F(SocketPortLoopback, BufferedHandlerCarriesABigStreamInOrder)
{
    ASSERT_EQ(startHandler(16384), 0);
    const Bytes down = pattern(4 << 20, 21);
    std::thread sender([&] { writeAll(peer, down); });
    Bytes got(down.size());
    size_t at = 0;
    while (at < got.size()) {
        const uint16_t want = static_cast<uint16_t>(std::min<size_t>(got.size() - at, 8192));
        uint16_t n = 0;
        if (CommReadBuffString(port, 20000, got.data() + at, want, &n) != 0 && n == 0)
            break;
        at += n;
    }
    sender.join();
    EXPECT_EQ(at, down.size());
    EXPECT_TRUE(got == down);
}

TEST_F(SocketPortLoopback, BufferedHandlerDeliversTheLastBytesOfAPeerThatLeft)
{
    ASSERT_EQ(startHandler(), 0);
    ASSERT_TRUE(writeAll(peer, {1, 2, 3}));
    ::close(peer);
    peer = -1;
    uint8_t three[3];
    uint16_t got = 0;
    EXPECT_EQ(CommReadBuffString(port, 10000, three, 3, &got), 0);
    EXPECT_EQ(got, 3);
    EXPECT_EQ(CommReadBuffChr(port, 50), 0xFFFF) << "then nothing more, without a hang";
}

TEST_F(SocketPortLoopback, OverIPv6)
{
    if (!ipv6Loopback())
        GTEST_SKIP() << "no IPv6 loopback here";
    TearDown();
    port = nullptr;
    peer = -1;
    open(AF_INET6);
    uint16_t count = 0;
    EXPECT_EQ(CommWriteStr(port, "v6", 2, &count), 0);
    EXPECT_EQ(readCount(peer, 2), (Bytes{'v', '6'}));
}

TEST(SocketPortOpen, FailuresGoToTheLibraryErrorWord)
{
    const ClosedPort closed;
    const std::string refused = "AF_INET:127.0.0.1:" + std::to_string(closed.port());
    // A DNS label of more than 63 characters: the lookup fails without a query leaving here.
    const std::string unknown = "AF_INET:" + std::string(64, 'q') + ".invalid:23";
    struct Case {
        std::string name;
        uint16_t error;
    };
    const Case cases[] = {
        {"AF_INET:", EINVAL},           {"AF_INET:host", EINVAL},     {"AF_INET:host:notaport", EINVAL},
        {"AF_INET:host:70000", EINVAL}, {"af_inet6:[::1:23", EINVAL}, {unknown, ENXIO},
        {refused, ECONNREFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Comm_ClearErr(nullptr);
        EXPECT_EQ(CommOpen3(c.name.c_str(), 0), nullptr);
        EXPECT_EQ(Comm_Err(nullptr), c.error);
    }
}

TEST(SocketPortOpen, WithoutTheServiceEveryOpenFailsWith65535)
{
    // In a child process: the binding's failure is final for the process.
    EXPECT_EXIT(
        {
            kxcomio::socket::failBindingForTests();
            const bool first = CommOpen3("AF_INET:127.0.0.1:1", 0) == nullptr && Comm_Err(nullptr) == 65535;
            const bool second = CommOpen2("AF_INET:127.0.0.1:2") == nullptr && Comm_Err(nullptr) == 65535;
            std::_Exit(first && second ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
