// The record-free port I/O the buffered handler's thread uses: waiting on the descriptor,
// counting and reading what waits, undoing Telnet doubling, never touching the record.
#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <thread>

#include "kxcomio.h"
#include "port/port_io.h"
#include "support/port_fixtures.h"

namespace {

using kxcomio::portio::WaitResult;
using porttest::Bytes;

class RawIo : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = CommOpen2(pty.slavePath().c_str());
        ASSERT_NE(port, nullptr);
        wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    void TearDown() override
    {
        CommClose(port);
        ::close(wake);
    }
    porttest::PtyPair pty;
    CommPort* port = nullptr;
    int wake = -1;
};

TEST_F(RawIo, WaitsForInputAndReadsItWithoutTouchingTheRecord)
{
    EXPECT_EQ(kxcomio::portio::inputDescriptor(*port), port->hPort);
    EXPECT_EQ(kxcomio::portio::waitForInput(*port, wake, 0), WaitResult::TimedOut);
    port->usError = 3;
    port->fNoData = 1;
    std::thread peer([&] { porttest::writeAll(pty.master(), {1, 2, 3}); });
    EXPECT_EQ(kxcomio::portio::waitForInput(*port, wake, 10000), WaitResult::Input);
    peer.join();
    for (int i = 0; i < 10000 && kxcomio::portio::bytesWaiting(*port) < 3; ++i)
        usleep(1000);
    ASSERT_EQ(kxcomio::portio::bytesWaiting(*port), 3);
    uint8_t buffer[2];
    auto r = kxcomio::portio::readWaiting(*port, buffer);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.got, 2);
    r = kxcomio::portio::readWaiting(*port, buffer);
    EXPECT_EQ(r.got, 1);
    EXPECT_EQ(buffer[0], 3);
    r = kxcomio::portio::readWaiting(*port, buffer);
    EXPECT_EQ(r.got, 0) << "never waits";
    EXPECT_EQ(port->usError, 3);
    EXPECT_EQ(port->fNoData, 1);
}

TEST_F(RawIo, WriteIsThePortsOwnWrite)
{
    port->fTelnet = 1;
    const uint8_t data[] = {'o', 255, 'k'};
    const auto r = kxcomio::portio::write(*port, data);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.taken, 4);
    EXPECT_EQ(port->fNoData, 0);
    EXPECT_EQ(porttest::readCount(pty.master(), 4), (Bytes{'o', 255, 255, 'k'}));
}

TEST_F(RawIo, WakeSignalEndsTheWait)
{
    std::thread waker([&] {
        const uint64_t one = 1;
        EXPECT_EQ(::write(wake, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    });
    EXPECT_EQ(kxcomio::portio::waitForInput(*port, wake, 10000), WaitResult::Woken);
    waker.join();
}

TEST_F(RawIo, TelnetDoublingIsUndone)
{
    port->fTelnet = 1;
    porttest::writeAll(pty.master(), {255, 255, 9});
    for (int i = 0; i < 10000 && kxcomio::portio::bytesWaiting(*port) < 3; ++i)
        usleep(1000);
    uint8_t buffer[8];
    const auto r = kxcomio::portio::readWaiting(*port, buffer);
    EXPECT_EQ(Bytes(buffer, buffer + r.got), (Bytes{255, 9}));
}

TEST_F(RawIo, HangUpIsReportedByTheRead)
{
    pty.closeMaster();
    EXPECT_EQ(kxcomio::portio::waitForInput(*port, -1, 10000), WaitResult::Input);
    uint8_t buffer[4];
    EXPECT_EQ(kxcomio::portio::readWaiting(*port, buffer).status, EIO);
}

TEST(RawIoNullPort, HasNothingToWaitOn)
{
    CommPort* port = CommOpen2("nul");
    EXPECT_EQ(kxcomio::portio::inputDescriptor(*port), -1);
    EXPECT_EQ(kxcomio::portio::bytesWaiting(*port), 0);
    uint8_t buffer[4];
    EXPECT_EQ(kxcomio::portio::readWaiting(*port, buffer).got, 0);
    EXPECT_EQ(kxcomio::portio::waitForInput(*port, -1, 1), WaitResult::TimedOut);
    CommClose(port);
}

} // namespace
