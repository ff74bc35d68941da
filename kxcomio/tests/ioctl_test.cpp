// The I/O-control requests on a handle: round trips of the kept records, selectors, and what a
// pty refuses. Modem lines, breaks and error counters need serial hardware: those cases use
// the in-memory serial line, the stand-in for it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "kxcomio.h"
#include "platform/memory_serial.h"
#include "support/port_fixtures.h"

namespace {

using kxcomio::platform::MemorySerialLine;

class IoctlOnMemoryLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        line = MemorySerialLine::create("/test/mem-ioctl");
        line->setExtendedBufferingHardware(0x18);
        port = CommOpen2("/test/mem-ioctl");
        ASSERT_NE(port, nullptr);
        h = port->hPort;
    }
    void TearDown() override { CommClose(port); }
    std::shared_ptr<MemorySerialLine> line;
    CommPort* port = nullptr;
    uint32_t h = 0;
};

TEST_F(IoctlOnMemoryLine, ControlBlockRoundTripKeepsEveryByte)
{
    // Bits the driver has no use for (DSR sensitivity, replacement characters, trigger level,
    // load count) must come back as they were set.
    const DeviceControlBlock wanted{1234, 567, 0x5A, 0x7C, 0xFB, 0x3F, 0x21, 0x12, 0x14};
    ASSERT_EQ(IOCtlSetDCBInfo(h, &wanted), 0);
    DeviceControlBlock read{};
    ASSERT_EQ(IOCtlGetDCBInfo(h, &read), 0);
    EXPECT_EQ(std::memcmp(&wanted, &read, sizeof read), 0);
    ASSERT_EQ(IOCtlSetDCBInfo(h, &read), 0);
    DeviceControlBlock again{};
    ASSERT_EQ(IOCtlGetDCBInfo(h, &again), 0);
    EXPECT_EQ(std::memcmp(&read, &again, sizeof read), 0);
    EXPECT_EQ(line->flow().xonChar, 0x12);
    EXPECT_EQ(line->flow().xoffChar, 0x14);
    EXPECT_TRUE(line->flow().ctsOutput);
    EXPECT_TRUE(line->flow().dsrOutput);
}

TEST_F(IoctlOnMemoryLine, ControlBlockModesMoveDtrAndRts)
{
    DeviceControlBlock b{};
    ASSERT_EQ(IOCtlGetDCBInfo(h, &b), 0);
    b.fbCtlHndShake &= 0xFC; // DTR off
    b.fbFlowReplace &= 0x3F; // RTS off
    ASSERT_EQ(IOCtlSetDCBInfo(h, &b), 0);
    EXPECT_EQ(line->outputLines(), 0u);
    b.fbCtlHndShake |= 0x01;
    ASSERT_EQ(IOCtlSetDCBInfo(h, &b), 0);
    EXPECT_EQ(line->outputLines(), static_cast<unsigned>(kxcomio::platform::kLineDtr));
}

TEST_F(IoctlOnMemoryLine, LineControlRoundTripAndBreakFlag)
{
    const LineControl wanted{5, 4, 1, 0};
    ASSERT_EQ(IOCtlSetLineCtl(h, &wanted), 0);
    LineControl read{};
    ASSERT_EQ(IOCtlGetLineCtl(h, &read), 0);
    EXPECT_EQ(read.bDataBits, 5);
    EXPECT_EQ(read.bParity, 4);
    EXPECT_EQ(read.bStopBits, 1);
    EXPECT_EQ(read.fTransBreak, 0);
    uint16_t comError = 9;
    ASSERT_EQ(IOCtlSetBreakOn(h, &comError), 0);
    ASSERT_EQ(IOCtlGetLineCtl(h, &read), 0);
    EXPECT_EQ(read.fTransBreak, 1);
    ASSERT_EQ(IOCtlSetBreakOff(h, &comError), 0);
    EXPECT_FALSE(line->breakOn());
}

TEST_F(IoctlOnMemoryLine, BaudExtendedSelectors)
{
    ASSERT_EQ(IOCtlSetBaudExtended(h, 76800), 0);
    uint32_t rate = 1;
    ASSERT_EQ(IOCtlGetBaudExtended(h, &rate, EXTRATE_CURRENT), 0);
    EXPECT_EQ(rate, 76800u);
    ASSERT_EQ(IOCtlGetBaudExtended(h, &rate, EXTRATE_MINIMUM), 0);
    EXPECT_EQ(rate, 10u);
    ASSERT_EQ(IOCtlGetBaudExtended(h, &rate, EXTRATE_MAXIMUM), 0);
    EXPECT_EQ(rate, 921600u);
    rate = 4242;
    EXPECT_EQ(IOCtlGetBaudExtended(h, &rate, 2), 0);
    EXPECT_EQ(rate, 4242u) << "an unknown selector stores nothing";
    line->failNext(kxcomio::platform::SerialOp::ReadRate, EIO);
    EXPECT_EQ(IOCtlGetBaudExtended(h, &rate, EXTRATE_CURRENT), EIO);
    EXPECT_EQ(rate, 4242u);
}

TEST_F(IoctlOnMemoryLine, SixteenBitRateIsSentAsGiven)
{
    ASSERT_EQ(IOCtlSetBaud(h, 65535), 0);
    EXPECT_EQ(line->rate(), 65535u);
    uint16_t rate = 0;
    ASSERT_EQ(IOCtlGetBaud(h, &rate), 0);
    EXPECT_EQ(rate, 65535);
}

TEST_F(IoctlOnMemoryLine, ModemControlMasks)
{
    const ModemControl dtrLow{0x00, 0xFE};
    ASSERT_EQ(IOCtlSetModemCtl(h, &dtrLow), 0);
    uint8_t out = 0;
    ASSERT_EQ(IOCtlGetModemOutput(h, &out), 0);
    EXPECT_EQ(out, MODEMOUT_RTS) << "RTS named in neither mask stays on";
    const ModemControl bothUp{0x03, 0xFF};
    ASSERT_EQ(IOCtlSetModemCtl(h, &bothUp), 0);
    ASSERT_EQ(IOCtlGetModemOutput(h, &out), 0);
    EXPECT_EQ(out, MODEMOUT_DTR | MODEMOUT_RTS);
    line->setModemInputs(true, false, true, true);
    uint8_t in = 0;
    ASSERT_EQ(IOCtlGetModemInput(h, &in), 0);
    EXPECT_EQ(in, MODEMIN_CTS | MODEMIN_RI | MODEMIN_DCD);
}

TEST_F(IoctlOnMemoryLine, EventWordReportsAndClears)
{
    uint16_t events = 0xFFFF;
    ASSERT_EQ(IOCtlGetEventWord(h, &events), 0);
    EXPECT_EQ(events, 0) << "nothing happened since the open";
    line->receiveBreak();
    line->setModemInputs(true, true, false, false); // carrier drops
    ASSERT_EQ(IOCtlGetEventWord(h, &events), 0);
    EXPECT_EQ(events, EVENT_BREAK | EVENT_DCD_CHANGED);
    ASSERT_EQ(IOCtlGetEventWord(h, &events), 0);
    EXPECT_EQ(events, 0);
}

TEST_F(IoctlOnMemoryLine, ComErrorWordCarriesReceiveErrorsOnce)
{
    line->receiveErrors(1, 0, 1);
    uint16_t comError = 0;
    ASSERT_EQ(IOCtlSetBreakOn(h, &comError), 0);
    EXPECT_EQ(comError, 0x08 | 0x04);
    ASSERT_EQ(IOCtlSetBreakOff(h, &comError), 0);
    EXPECT_EQ(comError, 0);
}

TEST_F(IoctlOnMemoryLine, StatusBytesAndQueues)
{
    DeviceControlBlock b{};
    ASSERT_EQ(IOCtlGetDCBInfo(h, &b), 0);
    b.fbCtlHndShake |= 0x08;
    ASSERT_EQ(IOCtlSetDCBInfo(h, &b), 0);
    line->setModemInputs(false, true, false, true);
    uint8_t status = 0;
    ASSERT_EQ(IOCtlGetCommStatus(h, &status), 0);
    EXPECT_EQ(status, 0x01) << "output waits for CTS";

    porttest::writeAll(line->farEnd(), {1, 2, 3});
    InQueueInfo queue{};
    ASSERT_TRUE([&] {
        for (int i = 0; i < 1000; ++i) {
            if (IOCtlGetInQueueCount(h, &queue) == 0 && queue.cch == 3)
                return true;
            usleep(1000);
        }
        return false;
    }());
    EXPECT_EQ(queue.cb, 4096);
    ASSERT_EQ(IOCtlFlushInQueue(h), 0);
    ASSERT_EQ(IOCtlGetInQueueCount(h, &queue), 0);
    EXPECT_EQ(queue.cch, 0);
    ASSERT_EQ(IOCtlFlushOutQueue(h), 0);
}

TEST_F(IoctlOnMemoryLine, NullRecordsAreRefused)
{
    EXPECT_EQ(IOCtlGetDCBInfo(h, nullptr), 87);
    EXPECT_EQ(IOCtlSetDCBInfo(h, nullptr), 87);
    EXPECT_EQ(IOCtlGetLineCtl(h, nullptr), 87);
    EXPECT_EQ(IOCtlGetBaudExtended(h, nullptr, 0), 87);
    EXPECT_EQ(IOCtlSetModemCtl(h, nullptr), 87);
}

TEST(IoctlHandles, UnknownAndNonSerialHandles)
{
    DeviceControlBlock b{};
    EXPECT_EQ(IOCtlGetDCBInfo(0, &b), EBADF);
    EXPECT_EQ(IOCtlGetDCBInfo(65000, &b), EBADF);
    porttest::PipeServer server;
    CommPort* pipe = CommOpen2(server.path().c_str());
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(IOCtlGetDCBInfo(pipe->hPort, &b), ENOTTY);
    CommClose(pipe);
}

TEST(IoctlOnPty, ModemLineRequestsFailWithTheSystemCode)
{
    porttest::PtyPair pty;
    CommPort* port = CommOpen2(pty.slavePath().c_str());
    ASSERT_NE(port, nullptr);
    uint8_t lines = 0;
    EXPECT_EQ(IOCtlGetModemInput(port->hPort, &lines), ENOTTY);
    EXPECT_EQ(IOCtlGetModemOutput(port->hPort, &lines), ENOTTY);
    const ModemControl up{0x01, 0xFF};
    EXPECT_EQ(IOCtlSetModemCtl(port->hPort, &up), ENOTTY);
    uint16_t word = 0;
    EXPECT_EQ(IOCtlSetBreakOn(port->hPort, &word), ENOTTY);
    EXPECT_EQ(IOCtlGetEventWord(port->hPort, &word), ENOTTY);
    EXPECT_EQ(CommCarrierDetect(port), 0);
    EXPECT_EQ(port->usError, ENOTTY);

    // The control block still round-trips: flow control lives in termios.
    DeviceControlBlock b{};
    ASSERT_EQ(IOCtlGetDCBInfo(port->hPort, &b), 0);
    b.fbFlowReplace |= 0x03;
    ASSERT_EQ(IOCtlSetDCBInfo(port->hPort, &b), 0);
    DeviceControlBlock back{};
    ASSERT_EQ(IOCtlGetDCBInfo(port->hPort, &back), 0);
    EXPECT_EQ(std::memcmp(&b, &back, sizeof b), 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &t), 0);
    EXPECT_TRUE(t.c_iflag & IXON);
    EXPECT_TRUE(t.c_iflag & IXOFF);
    CommClose(port);
}

TEST(IoctlOnPty, ApplicationDescriptorIsUsedWithoutBeingTakenOver)
{
    porttest::PtyPair pty;
    uint16_t rate = 0;
    ASSERT_EQ(IOCtlSetBaudExtended(static_cast<uint32_t>(pty.slave()), 4800), 0);
    ASSERT_EQ(IOCtlGetBaud(static_cast<uint32_t>(pty.slave()), &rate), 0);
    EXPECT_EQ(rate, 4800);
    EXPECT_NE(::fcntl(pty.slave(), F_GETFD), -1) << "still the application's descriptor";
}

} // namespace
