// Opening and closing ports of every kind: names, kinds, exclusivity, failures and the
// settings a device is left with.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "kxcomio.h"
#include "memory/xalloc.h"
#include "platform/device_names.h"
#include "platform/memory_serial.h"
#include "socket/socket_service.h"
#include "support/port_fixtures.h"

namespace {

using kxcomio::platform::MemorySerialLine;
using porttest::PtyPair;

class PortOpen : public ::testing::Test {
protected:
    void SetUp() override { Comm_ClearErr(nullptr); }
    void TearDown() override { kxcomio::platform::resetPortTable(); }
};

TEST_F(PortOpen, PortNumbersOutsideOneToNineAreRefused)
{
    for (uint16_t n : {0, 10, 65535}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(CommOpen(n), nullptr);
        EXPECT_EQ(Comm_Err(nullptr), 87);
    }
    Comm_ClearErr(nullptr);
    EXPECT_EQ(Comm_Err(nullptr), 0);
}

TEST_F(PortOpen, ComNumberOpensTheMappedDeviceAndRecordsTheNumber)
{
    // Stand-in: the mapped "hardware" is an in-memory line, as these machines have no ttyS.
    auto line = MemorySerialLine::create("/test/mem-com1");
    kxcomio::platform::loadPortTable("com1=/test/mem-com1");
    CommPort* port = CommOpen(1);
    ASSERT_NE(port, nullptr) << Comm_Err(nullptr);
    EXPECT_EQ(port->usPortNum, 1);
    EXPECT_STREQ(port->pszDevName, "com1");
    EXPECT_EQ(port->ulKind, static_cast<uint32_t>(PORTKIND_DEVICE));
    EXPECT_NE(port->pStateStack, nullptr) << "the open-time snapshot";
    EXPECT_EQ(CommClose(port), 0);
}

TEST_F(PortOpen, PortTableTextRemapsAndIgnoresJunk)
{
    kxcomio::platform::loadPortTable(
        "# comment\ncom2 = /dev/ttyUSB0 ; com3=/dev/ttyACM1\nbogus\ncom10=/x;COM4=/dev/ttyS9");
    EXPECT_EQ(kxcomio::platform::devicePathFor("com1"), "/dev/ttyS0");
    EXPECT_EQ(kxcomio::platform::devicePathFor("com2"), "/dev/ttyUSB0");
    EXPECT_EQ(kxcomio::platform::devicePathFor("COM3"), "/dev/ttyACM1");
    EXPECT_EQ(kxcomio::platform::devicePathFor("com4"), "/dev/ttyS9");
    EXPECT_EQ(kxcomio::platform::devicePathFor("com10"), "com10");
    EXPECT_EQ(kxcomio::platform::devicePathFor("/dev/pts/3"), "/dev/pts/3");
}

TEST_F(PortOpen, NulInAnyCaseIsTheNullPort)
{
    for (const char* name : {"nul", "NUL", "Nul"}) {
        SCOPED_TRACE(name);
        CommPort* port = CommOpen2(name);
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->ulKind, static_cast<uint32_t>(PORTKIND_NULL));
        EXPECT_EQ(port->hPort, 0);
        EXPECT_STREQ(port->pszDevName, name);
        EXPECT_EQ(port->pStateStack, nullptr);
        EXPECT_EQ(CommClose(port), 0);
    }
}

TEST_F(PortOpen, NamesThatOnlyResembleNulOrSocketsAreOpenedAsFiles)
{
    for (const char* name : {"nul0", "AF_INE", "nu"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CommOpen2(name), nullptr);
        EXPECT_EQ(Comm_Err(nullptr), ENOENT);
    }
}

TEST_F(PortOpen, SocketNamesFailWith65535OnceTheServiceFailedToLoad)
{
    kxcomio::socket::failBindingForTests();
    for (const char* name : {"af_inet:localhost:23", "AF_INET6:[::1]:23", "AF_INET"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CommOpen2(name), nullptr);
        EXPECT_EQ(Comm_Err(nullptr), 65535);
    }
    kxcomio::socket::bindServiceForTests(nullptr);
}

TEST_F(PortOpen, PlainFileIsRefused)
{
    char path[] = "/tmp/kxplainXXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(CommOpen2(path), nullptr);
    EXPECT_EQ(Comm_Err(nullptr), 50);
    ::unlink(path);
}

TEST_F(PortOpen, DirectoryIsRefusedWithTheSystemCode)
{
    EXPECT_EQ(CommOpen2("/tmp"), nullptr);
    EXPECT_EQ(Comm_Err(nullptr), EISDIR);
}

TEST_F(PortOpen, PtyIsASerialDeviceAndTakenExclusively)
{
    PtyPair pty;
    CommPort* port = CommOpen2(pty.slavePath().c_str());
    ASSERT_NE(port, nullptr) << Comm_Err(nullptr);
    EXPECT_EQ(port->ulKind, static_cast<uint32_t>(PORTKIND_DEVICE));
    EXPECT_NE(port->hPort, 0);

    EXPECT_EQ(CommOpen2(pty.slavePath().c_str()), nullptr);
    EXPECT_EQ(Comm_Err(nullptr), EBUSY);
    EXPECT_EQ(CommOpen3(pty.slavePath().c_str(), 1), nullptr) << "an exclusive holder keeps shared opens out";

    EXPECT_EQ(CommClose(port), 0);
    CommPort* again = CommOpen2(pty.slavePath().c_str());
    ASSERT_NE(again, nullptr) << "closing released the device";
    EXPECT_EQ(CommClose(again), 0);
}

TEST_F(PortOpen, SharedOpensCoexist)
{
    PtyPair pty;
    CommPort* a = CommOpen3(pty.slavePath().c_str(), 1);
    CommPort* b = CommOpen3(pty.slavePath().c_str(), 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(CommOpen2(pty.slavePath().c_str()), nullptr) << "no exclusive open while shared";
    EXPECT_EQ(CommClose(b), 0);
    EXPECT_EQ(CommClose(a), 0);
}

TEST_F(PortOpen, UnixSocketAndFifoArePipes)
{
    porttest::PipeServer server;
    CommPort* socketPipe = CommOpen2(server.path().c_str());
    ASSERT_NE(socketPipe, nullptr) << Comm_Err(nullptr);
    EXPECT_EQ(socketPipe->ulKind, static_cast<uint32_t>(PORTKIND_PIPE));
    EXPECT_EQ(socketPipe->pStateStack, nullptr);
    EXPECT_EQ(CommClose(socketPipe), 0);

    char dir[] = "/tmp/kxfifoXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CommPort* fifoPipe = CommOpen2(fifo.c_str());
    ASSERT_NE(fifoPipe, nullptr) << Comm_Err(nullptr);
    EXPECT_EQ(fifoPipe->ulKind, static_cast<uint32_t>(PORTKIND_PIPE));
    EXPECT_EQ(CommClose(fifoPipe), 0);
    ::unlink(fifo.c_str());
    ::rmdir(dir);
}

TEST_F(PortOpen, SocketWithoutServerFailsWithTheSystemCode)
{
    std::string path;
    {
        porttest::PipeServer server;
        path = server.path();
    }
    EXPECT_EQ(CommOpen2(path.c_str()), nullptr);
    EXPECT_EQ(Comm_Err(nullptr), ENOENT);
}

TEST_F(PortOpen, ReOpenWrapsADescriptorAndNamesItByNumber)
{
    PtyPair pty;
    const int fd = pty.releaseSlave();
    CommPort* port = CommReOpen(static_cast<uint32_t>(fd), 3);
    ASSERT_NE(port, nullptr) << Comm_Err(nullptr);
    EXPECT_EQ(port->usPortNum, 3);
    EXPECT_STREQ(port->pszDevName, "com3");
    EXPECT_EQ(port->hPort, fd);
    EXPECT_EQ(port->ulKind, static_cast<uint32_t>(PORTKIND_DEVICE));
    EXPECT_EQ(port->pStateStack, nullptr) << "nothing saved, nothing restored";
    EXPECT_EQ(CommClose(port), 0);
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the port owned the descriptor and closed it";
}

TEST_F(PortOpen, ReOpenWithoutNumberHasNoName)
{
    porttest::PipeServer server;
    const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, server.path().c_str());
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    CommPort* port = CommReOpen(static_cast<uint32_t>(client), 0);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->pszDevName, nullptr);
    EXPECT_EQ(port->ulKind, static_cast<uint32_t>(PORTKIND_PIPE));
    EXPECT_EQ(CommClose(port), 0);
}

TEST_F(PortOpen, ReOpenOfAClosedDescriptorFails)
{
    EXPECT_EQ(CommReOpen(60000, 1), nullptr);
    EXPECT_EQ(Comm_Err(nullptr), EBADF);
}

TEST_F(PortOpen, CloseOfNullRecordIsRefused)
{
    EXPECT_EQ(CommClose(nullptr), 87);
    EXPECT_EQ(Comm_Err(nullptr), 87);
}

TEST_F(PortOpen, CloseRestoresTheSettingsTheDeviceHadAtOpen)
{
    auto line = MemorySerialLine::create("/test/mem-restore");
    CommPort* port = CommOpen2("/test/mem-restore");
    ASSERT_NE(port, nullptr);
    const uint32_t rate = line->rate();
    const auto format = line->format();

    ASSERT_EQ(CommPushState(port), 0);
    ASSERT_EQ(CommSetState2(port, 57600, 2, 7, 2), 0);
    ASSERT_EQ(CommSetXonXoff(port, 1), 0);
    ASSERT_EQ(CommPushState(port), 0);
    ASSERT_EQ(CommSetState2(port, 300, 1, 5, 1), 0);
    ASSERT_EQ(CommSetCtsRts(port, 1, 1), 0);
    ASSERT_EQ(CommClose(port), 0);

    EXPECT_EQ(line->rate(), rate);
    EXPECT_EQ(line->format().dataBits, format.dataBits);
    EXPECT_EQ(line->format().parity, format.parity);
    EXPECT_EQ(line->format().stopBits, format.stopBits);
    EXPECT_FALSE(line->flow().xonOutput);
    EXPECT_FALSE(line->flow().ctsOutput);
}

TEST_F(PortOpen, ClosingAPtyPutsBackItsTerminalSettings)
{
    PtyPair pty;
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
    before.c_lflag |= ECHO | ICANON; // a cooked terminal, as a shell would leave it
    ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &before), 0);

    CommPort* port = CommOpen2(pty.slavePath().c_str());
    ASSERT_NE(port, nullptr);
    termios during{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &during), 0);
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u) << "raw while the port is open";
    ASSERT_EQ(CommClose(port), 0);

    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
}

TEST_F(PortOpen, OpenFailsWhenTheDeviceCannotBeRead)
{
    auto line = MemorySerialLine::create("/test/mem-broken");
    line->failNext(kxcomio::platform::SerialOp::ReadFormat, EIO);
    EXPECT_EQ(CommOpen2("/test/mem-broken"), nullptr);
    EXPECT_EQ(Comm_Err(nullptr), EIO);
    EXPECT_EQ(line->openCount(), 0) << "the handle was closed again";
}

// XON/XOFF the tty already had is the flow control the port starts with, as CRTSCTS is.
TEST_F(PortOpen, OpenKeepsTheXonXoffTheTtyHad)
{
    struct Case {
        const char* name;
        tcflag_t flags;
        uint8_t controlBits; // fbFlowReplace: 0x01 output, 0x02 input
    };
    const Case cases[] = {
        {"none", 0, 0},
        {"output only", IXON, 0x01},
        {"input only", IXOFF, 0x02},
        {"both", IXON | IXOFF, 0x03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        termios before{};
        ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
        before.c_iflag = (before.c_iflag & ~(IXON | IXOFF)) | c.flags;
        ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &before), 0);

        CommPort* port = CommOpen2(pty.slavePath().c_str());
        ASSERT_NE(port, nullptr);
        termios during{};
        ASSERT_EQ(::tcgetattr(pty.slave(), &during), 0);
        EXPECT_EQ(during.c_iflag & (IXON | IXOFF), c.flags);
        DeviceControlBlock block{};
        ASSERT_EQ(IOCtlGetDCBInfo(port->hPort, &block), 0);
        EXPECT_EQ(block.fbFlowReplace & 0x03, c.controlBits);
        EXPECT_EQ(CommClose(port), 0);
    }
}

// A close that fails (here the descriptor was closed behind the library's back) reports the
// system's code once and still frees the record: nothing is left to close again.
TEST_F(PortOpen, FailedCloseReportsOnceAndFreesTheRecord)
{
    PtyPair pty;
    CommPort* port = CommOpen2(pty.slavePath().c_str());
    ASSERT_NE(port, nullptr);
    const uint16_t handle = port->hPort;
    ASSERT_EQ(::close(handle), 0);
    EXPECT_EQ(CommClose(port), EBADF);
    EXPECT_EQ(Comm_Err(nullptr), EBADF);
    EXPECT_EQ(kxcomio::memory::allocationSize(port), 0u) << "the record was released";
}

} // namespace
