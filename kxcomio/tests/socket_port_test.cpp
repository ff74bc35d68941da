// Socket ports dispatch every call to the socket service. The real service arrives with its
// own library; here a small service of the test's own, over a socket pair, plays it, so that
// what the port calls do with the service's answers (fNoData, error words, Telnet) is checked.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "kxcomio.h"
#include "socket/socket_service.h"
#include "support/port_fixtures.h"

namespace {

struct FakeService {
    int near = -1, far = -1;
    uint16_t openStatus = 0;
    uint16_t closeStatus = 0;
    std::string openedName;
};
FakeService gFake;

uint16_t fakeInitialize() { return 0; }
uint16_t fakeOpen(const char* name, uint16_t* socket)
{
    gFake.openedName = name;
    *socket = static_cast<uint16_t>(gFake.near);
    return gFake.openStatus;
}
uint16_t fakeClose(uint16_t) { return gFake.closeStatus; }
uint16_t fakeQuery(uint16_t s)
{
    int n = 0;
    ::ioctl(s, FIONREAD, &n);
    return static_cast<uint16_t>(n);
}
uint16_t fakeRead(uint16_t s, void* buffer, uint16_t size, uint16_t* count)
{
    const ssize_t n = ::recv(s, buffer, size, MSG_DONTWAIT);
    *count = n > 0 ? static_cast<uint16_t>(n) : 0;
    return 0;
}
uint16_t fakeReadChar(uint16_t s)
{
    uint8_t b = 0;
    return ::recv(s, &b, 1, MSG_DONTWAIT) == 1 ? b : 0;
}
uint16_t fakeWrite(uint16_t s, const void* data, uint16_t length, uint16_t* count)
{
    const ssize_t n = ::send(s, data, length, MSG_NOSIGNAL);
    *count = n > 0 ? static_cast<uint16_t>(n) : 0;
    return n < 0 ? static_cast<uint16_t>(errno) : 0;
}
uint16_t fakeWriteChar(uint16_t s, uint16_t value)
{
    const uint8_t b = static_cast<uint8_t>(value);
    return ::send(s, &b, 1, MSG_NOSIGNAL) == 1 ? 0 : static_cast<uint16_t>(errno);
}
uint16_t fakeFlush(uint16_t s)
{
    uint8_t scrap[256];
    while (::recv(s, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
    }
    return 0;
}
int fakeDescriptor(uint16_t s) { return s; }

class SocketPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        gFake = FakeService{pair[0], pair[1]};
        const kxcomio::socket::Service service{fakeInitialize, fakeOpen,  fakeClose,     fakeQuery, fakeRead,
                                               fakeReadChar,   fakeWrite, fakeWriteChar, fakeFlush, fakeDescriptor};
        kxcomio::socket::bindServiceForTests(&service);
        port = CommOpen2("AF_INET:example.org:23");
        ASSERT_NE(port, nullptr);
    }
    void TearDown() override
    {
        if (port)
            CommClose(port);
        kxcomio::socket::bindServiceForTests(nullptr);
        ::close(gFake.near);
        ::close(gFake.far);
    }
    void awaitWaiting(uint16_t n)
    {
        for (int i = 0; i < 10000 && CommQueryCharReady(port) < n; ++i)
            usleep(1000);
        ASSERT_EQ(CommQueryCharReady(port), n);
    }
    CommPort* port = nullptr;
};

TEST_F(SocketPort, OpenHandsTheWholeNameToTheService)
{
    EXPECT_EQ(gFake.openedName, "AF_INET:example.org:23");
    EXPECT_EQ(port->ulKind, static_cast<uint32_t>(PORTKIND_SOCKET));
    EXPECT_EQ(port->hPort, gFake.near);
    EXPECT_EQ(port->pStateStack, nullptr);
}

TEST_F(SocketPort, OpenAndCloseStatusesGoToTheLibraryWord)
{
    gFake.openStatus = 1234;
    EXPECT_EQ(CommOpen2("af_inet:nowhere:1"), nullptr);
    EXPECT_EQ(Comm_Err(nullptr), 1234);
    gFake.closeStatus = 77;
    EXPECT_EQ(CommClose(port), 77);
    port = nullptr; // released whatever the status
    EXPECT_EQ(Comm_Err(nullptr), 77);
}

TEST_F(SocketPort, NoDataFollowsTheSocketRules)
{
    port->fNoData = 1;
    EXPECT_EQ(CommReadChar(port), 0);
    EXPECT_EQ(port->fNoData, 0) << "a socket's character read never reports no data";
    uint8_t buffer[8];
    uint16_t count = 9;
    EXPECT_EQ(CommReadStr(port, buffer, sizeof buffer, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(port->fNoData, 1);
    port->fNoData = 1;
    EXPECT_EQ(CommWriteChar(port, 'a'), 0);
    EXPECT_EQ(port->fNoData, 0);
    port->fNoData = 1;
    EXPECT_EQ(CommWriteStr(port, "bc", 2, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(port->fNoData, 1) << "a socket block write leaves fNoData alone";
    EXPECT_EQ(porttest::readCount(gFake.far, 3), (porttest::Bytes{'a', 'b', 'c'}));
}

TEST_F(SocketPort, ReadsQueriesAndFlushesGoThroughTheService)
{
    porttest::writeAll(gFake.far, {'x', 'y', 'z'});
    awaitWaiting(3);
    EXPECT_EQ(CommReadChar(port), 'x');
    uint8_t buffer[8];
    uint16_t count = 0;
    EXPECT_EQ(CommReadStr(port, buffer, sizeof buffer, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(port->fNoData, 0);
    porttest::writeAll(gFake.far, {1, 2});
    awaitWaiting(2);
    EXPECT_EQ(CommFlushInQueue(port), 0);
    EXPECT_EQ(CommQueryCharReady(port), 0);
}

TEST_F(SocketPort, TelnetDoublingOnASocket)
{
    port->fTelnet = 1;
    uint16_t count = 0;
    const uint8_t data[] = {1, 255, 2};
    EXPECT_EQ(CommWriteStr(port, data, 3, &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(porttest::readCount(gFake.far, 4), (porttest::Bytes{1, 255, 255, 2}));
    porttest::writeAll(gFake.far, {255, 255, 7});
    awaitWaiting(3);
    EXPECT_EQ(CommReadChar(port), 255);
    EXPECT_EQ(CommReadChar(port), 7);
    EXPECT_EQ(port->fTelnet, 1);
}

TEST_F(SocketPort, DeviceOnlyCallsAnswerZero)
{
    uint32_t rate = 9;
    port->usError = 4;
    EXPECT_EQ(CommQueryBaud(port, &rate), 0);
    EXPECT_EQ(rate, 0u);
    EXPECT_EQ(port->usError, 0);
    EXPECT_EQ(CommDropDTR(port, 1), 0);
    EXPECT_EQ(CommFlushOutQueue(port), 0);
}

} // namespace
