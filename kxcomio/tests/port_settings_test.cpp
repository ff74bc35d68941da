// Line settings, time-outs, flow control, extended buffering and the state stack. Modem lines
// and extended buffering need serial hardware these machines lack: those cases run on the
// in-memory serial line (the stand-in), everything termios can show runs on a pty.
#include <gtest/gtest.h>

#include <cerrno>

#include "frame/settings.h"
#include "kxcomio.h"
#include "platform/memory_serial.h"
#include "support/port_fixtures.h"

namespace {

using kxcomio::platform::MemorySerialLine;
using kxcomio::platform::SerialOp;

class MemoryPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        line = MemorySerialLine::create("/test/mem-settings");
        port = CommOpen2("/test/mem-settings");
        ASSERT_NE(port, nullptr) << Comm_Err(nullptr);
    }
    void TearDown() override
    {
        if (port)
            CommClose(port);
        kxcomio::replaceLibrarySettings({});
    }
    DeviceControlBlock block()
    {
        DeviceControlBlock b{};
        EXPECT_EQ(IOCtlGetDCBInfo(port->hPort, &b), 0);
        return b;
    }
    void allowExtendedBuffering(bool on)
    {
        kxcomio::LibrarySettings s;
        s.extendedBuffering = on;
        kxcomio::replaceLibrarySettings(s);
    }

    std::shared_ptr<MemorySerialLine> line;
    CommPort* port = nullptr;
};

TEST_F(MemoryPort, SetStateChangesOnlyTheGivenFields)
{
    ASSERT_EQ(CommSetState2(port, 19200, 0, 8, 0), 0);
    ASSERT_EQ(CommSetState(port, 0xFFFF, 0xFFFF, 7, 0xFFFF), 0);
    EXPECT_EQ(line->format().dataBits, 7);
    EXPECT_EQ(line->format().parity, 0);
    EXPECT_EQ(line->format().stopBits, 0);
    EXPECT_EQ(line->rate(), 19200u) << "the rate is not touched";

    ASSERT_EQ(CommSetState(port, 2400, 2, 0xFFFF, 2), 0);
    uint16_t rate = 0, parity = 0, data = 0, stop = 0;
    ASSERT_EQ(CommQueryState(port, &rate, &parity, &data, &stop), 0);
    EXPECT_EQ(rate, 2400);
    EXPECT_EQ(parity, 2);
    EXPECT_EQ(data, 7);
    EXPECT_EQ(stop, 2);
}

TEST_F(MemoryPort, ExtendedRatesAndQueriesWithMissingOutputs)
{
    ASSERT_EQ(CommSetBaud(port, 115200), 0);
    uint32_t rate = 0;
    ASSERT_EQ(CommQueryBaud(port, &rate), 0);
    EXPECT_EQ(rate, 115200u);
    uint16_t shortRate = 0;
    ASSERT_EQ(CommQueryState(port, &shortRate, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(shortRate, 65535) << "a rate beyond 16 bits reads as the largest 16-bit value";
    uint16_t data = 0;
    ASSERT_EQ(CommQueryState2(port, nullptr, nullptr, &data, nullptr), 0);
    EXPECT_EQ(data, 8);
    EXPECT_EQ(CommQueryBaud(port, nullptr), 0);
}

TEST_F(MemoryPort, SetBaudUnchangedIssuesNoRequestAndReturnsThePreviousError)
{
    port->usError = 42;
    line->failNext(SerialOp::WriteRate, EIO); // would fail if a request were made
    EXPECT_EQ(CommSetBaud(port, 65535), 42);
    EXPECT_EQ(CommSetBaud(port, 1200), EIO);
    EXPECT_EQ(port->usError, EIO);
}

TEST_F(MemoryPort, SetStateStopsAtTheFirstFailure)
{
    line->failNext(SerialOp::WriteFormat, EIO);
    EXPECT_EQ(CommSetState2(port, 4800, 0xFFFF, 7, 0xFFFF), EIO);
    EXPECT_EQ(line->rate(), 9600u) << "the rate step never ran";
    line->failNext(SerialOp::ReadFormat, ENXIO);
    EXPECT_EQ(CommSetState(port, 4800, 0xFFFF, 7, 0xFFFF), ENXIO);
    EXPECT_EQ(line->format().dataBits, 8) << "nothing written after a failed read";
}

TEST_F(MemoryPort, TimeoutModeEditsOnlyTheLowBitsUnlessHighBitsAreGiven)
{
    line->setExtendedBufferingHardware(0x10); // flags 0x12 need hardware buffering that is on
    ASSERT_EQ(CommSetControl(port, 0xFFFF, 0xFFFF, 0xFFFF, 0x12), 0);
    ASSERT_EQ(CommSetTimeOut(port, 700, 300, 0xFFFF), 0);
    ASSERT_EQ(CommSetTimeOut(port, 400, 0xFFFF, 6), 0);
    uint16_t readTimeout = 0, writeTimeout = 0, mode = 0;
    ASSERT_EQ(CommQueryTimeOut(port, &readTimeout, &writeTimeout, &mode), 0);
    EXPECT_EQ(readTimeout, 400);
    EXPECT_EQ(writeTimeout, 300);
    EXPECT_EQ(mode, 6);
    EXPECT_EQ(block().fbTimeout, 0x16);

    ASSERT_EQ(CommSetTimeOut(port, 0xFFFF, 0xFFFF, 0x6B), 0);
    EXPECT_EQ(block().fbTimeout, 0x6B) << "a mode with high bits replaces the whole byte";
}

TEST_F(MemoryPort, ControlBytesReplaceWholeBytesAndOneTimeoutForBoth)
{
    ASSERT_EQ(CommSetControl(port, 250, 0x09, 0x43, 0xFFFF), 0);
    uint16_t timeout = 0, handshake = 0, flow = 0, flags = 0;
    ASSERT_EQ(CommQueryControl(port, &timeout, &handshake, &flow, &flags), 0);
    EXPECT_EQ(timeout, 250);
    EXPECT_EQ(handshake, 0x09);
    EXPECT_EQ(flow, 0x43);
    EXPECT_EQ(block().usWriteTimeout, 250);
    EXPECT_TRUE(line->flow().ctsOutput);
    EXPECT_TRUE(line->flow().xonOutput);
    EXPECT_TRUE(line->flow().xonInput);
}

TEST_F(MemoryPort, XonXoffSetterLeavesWriteTimeoutEqualToReadTimeout)
{
    ASSERT_EQ(CommSetTimeOut(port, 100, 900, 0xFFFF), 0);
    ASSERT_EQ(CommSetXonXoff(port, 1), 0);
    EXPECT_EQ(block().usReadTimeout, 100);
    EXPECT_EQ(block().usWriteTimeout, 100);
    EXPECT_EQ(block().fbFlowReplace & 0x03, 0x03);
    ASSERT_EQ(CommSetXonXoff2(port, 0, 1), 0);
    EXPECT_EQ(block().fbFlowReplace & 0x03, 0x02);
    EXPECT_FALSE(line->flow().xonOutput);
    EXPECT_TRUE(line->flow().xonInput);
}

TEST_F(MemoryPort, CtsRtsSetsHandshakeBitThreeAndFlowBitSevenOnly)
{
    const uint8_t flowBefore = block().fbFlowReplace;
    ASSERT_EQ(CommSetCtsRts(port, 1, 1), 0);
    EXPECT_EQ(block().fbCtlHndShake & 0x08, 0x08);
    EXPECT_EQ(block().fbFlowReplace & 0x80, 0x80);
    EXPECT_EQ(block().fbFlowReplace & 0x40, flowBefore & 0x40) << "bit 6 is left alone";
    EXPECT_TRUE(line->flow().ctsOutput);
    ASSERT_EQ(CommSetCtsRts(port, 0, 0), 0);
    EXPECT_EQ(block().fbCtlHndShake & 0x08, 0);
    EXPECT_FALSE(line->flow().ctsOutput);
}

TEST_F(MemoryPort, ExtBufferRefusedWhileTheSettingIsOff)
{
    line->setExtendedBufferingHardware(0x08);
    allowExtendedBuffering(false);
    EXPECT_EQ(CommSetExtBuffer(port, 0x10), 87);
    EXPECT_EQ(port->usError, 87);
}

TEST_F(MemoryPort, ExtBufferRefusedWithoutHardwareLeavesEverythingAsBefore)
{
    allowExtendedBuffering(true);
    const SavedPortState* stack = port->pStateStack;
    const DeviceControlBlock before = block();
    EXPECT_EQ(CommSetExtBuffer(port, 0x10), 87);
    EXPECT_EQ(port->pStateStack, stack);
    const DeviceControlBlock after = block();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(MemoryPort, ExtBufferChangesTheHighBitsOfTheTimeoutFlags)
{
    line->setExtendedBufferingHardware(0x08); // present, off
    CommClose(port);
    port = CommOpen2("/test/mem-settings"); // the block is read from the hardware at open
    ASSERT_NE(port, nullptr);
    allowExtendedBuffering(true);
    ASSERT_EQ(CommSetTimeOut(port, 0xFFFF, 0xFFFF, 4), 0);
    const SavedPortState* stack = port->pStateStack;
    EXPECT_EQ(CommSetExtBuffer(port, 0x10 | 0x60 | 0x80 | 0x05), 0);
    EXPECT_EQ(block().fbTimeout, 0xF4) << "bits 3-7 from the mode, bits 0-2 kept";
    EXPECT_EQ(line->extendedBufferingBits(), 0xF0);
    EXPECT_EQ(port->pStateStack, stack) << "its own push was discarded";
}

TEST_F(MemoryPort, ExtBufferFailurePutsTheSettingsBack)
{
    line->setExtendedBufferingHardware(0x08);
    CommClose(port);
    port = CommOpen2("/test/mem-settings");
    allowExtendedBuffering(true);
    const DeviceControlBlock before = block();
    line->failNext(SerialOp::WriteFlow, EIO);
    EXPECT_EQ(CommSetExtBuffer(port, 0x10), EIO);
    const DeviceControlBlock after = block();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(MemoryPort, PopOnAnEmptyStackIs93AndLeavesTheErrorAlone)
{
    while (port->pStateStack)
        ASSERT_EQ(Comm_PopState(port), 0);
    port->usError = 7;
    EXPECT_EQ(CommPopState(port), 93);
    EXPECT_EQ(Comm_PopState(port), 93);
    EXPECT_EQ(port->usError, 7);
}

TEST_F(MemoryPort, PushPopRestoresEverySavedField)
{
    ASSERT_EQ(CommSetState2(port, 38400, 1, 7, 1), 0);
    ASSERT_EQ(CommSetControl(port, 123, 0x09, 0x81, 0x04), 0);
    ASSERT_EQ(CommPushState(port), 0);
    ASSERT_EQ(CommSetState2(port, 1200, 0, 8, 0), 0);
    ASSERT_EQ(CommSetControl(port, 5, 0x01, 0x40, 0x06), 0);
    ASSERT_EQ(CommPopState(port), 0);

    uint32_t rate = 0;
    uint16_t parity = 0, data = 0, stop = 0;
    ASSERT_EQ(CommQueryState2(port, &rate, &parity, &data, &stop), 0);
    EXPECT_EQ(rate, 38400u);
    EXPECT_EQ(parity, 1);
    EXPECT_EQ(data, 7);
    EXPECT_EQ(stop, 1) << "one and a half stop bits read back as set";
    const DeviceControlBlock b = block();
    EXPECT_EQ(b.usReadTimeout, 123);
    EXPECT_EQ(b.usWriteTimeout, 123);
    EXPECT_EQ(b.fbCtlHndShake, 0x09);
    EXPECT_EQ(b.fbFlowReplace, 0x81);
    EXPECT_EQ(b.fbTimeout, 0x04);
}

TEST_F(MemoryPort, FailedPopKeepsTheNode)
{
    ASSERT_EQ(CommPushState(port), 0);
    const SavedPortState* top = port->pStateStack;
    line->failNext(SerialOp::WriteRate, EIO);
    EXPECT_EQ(CommPopState(port), EIO);
    EXPECT_EQ(port->usError, EIO);
    EXPECT_EQ(port->pStateStack, top);
    EXPECT_EQ(CommPopState(port), 0);
}

TEST_F(MemoryPort, FailedPushLeavesTheStackAlone)
{
    const SavedPortState* top = port->pStateStack;
    line->failNext(SerialOp::ReadRate, EIO);
    EXPECT_EQ(CommPushState(port), EIO);
    EXPECT_EQ(port->usError, EIO);
    EXPECT_EQ(port->pStateStack, top);
}

TEST_F(MemoryPort, CloseAppliesNodesAndReleasesThoseLeftAfterAFailure)
{
    ASSERT_EQ(CommPushState(port), 0);
    ASSERT_EQ(CommSetBaud(port, 300), 0);
    line->failNext(SerialOp::ReadFormat, EIO); // the first restore fails
    EXPECT_EQ(CommClose(port), 0) << "the close itself succeeds";
    port = nullptr;
    EXPECT_EQ(line->rate(), 300u) << "no node was applied after the failure";
}

// On every kind but a device these calls do nothing, zero their outputs and answer 0.
class NonDevicePorts : public ::testing::TestWithParam<const char*> { };

TEST_P(NonDevicePorts, SettingsCallsAnswerZero)
{
    porttest::PipeServer server;
    const std::string name = std::string(GetParam()) == "pipe" ? server.path() : "nul";
    CommPort* port = CommOpen2(name.c_str());
    ASSERT_NE(port, nullptr);
    kxcomio::LibrarySettings allow;
    allow.extendedBuffering = true;
    kxcomio::replaceLibrarySettings(allow);

    uint32_t rate32 = 9;
    uint16_t a = 9, b = 9, c = 9, d = 9;
    const auto check = [&](uint16_t result, const char* call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(port->usError, 0);
        port->usError = 5;
    };
    port->usError = 5;
    check(CommSetBaud(port, 1200), "CommSetBaud");
    check(CommSetState(port, 1200, 0, 8, 0), "CommSetState");
    check(CommSetState2(port, 1200, 0, 8, 0), "CommSetState2");
    check(CommQueryBaud(port, &rate32), "CommQueryBaud");
    EXPECT_EQ(rate32, 0u);
    check(CommQueryState(port, &a, &b, &c, &d), "CommQueryState");
    EXPECT_EQ(a | b | c | d, 0);
    a = b = c = d = 9;
    rate32 = 9;
    check(CommQueryState2(port, &rate32, &a, &b, &c), "CommQueryState2");
    EXPECT_EQ(rate32 | a | b | c, 0u);
    check(CommSetTimeOut(port, 1, 1, 6), "CommSetTimeOut");
    a = b = c = 9;
    check(CommQueryTimeOut(port, &a, &b, &c), "CommQueryTimeOut");
    EXPECT_EQ(a | b | c, 0);
    check(CommSetControl(port, 1, 1, 1, 1), "CommSetControl");
    a = b = c = d = 9;
    check(CommQueryControl(port, &a, &b, &c, &d), "CommQueryControl");
    EXPECT_EQ(a | b | c | d, 0);
    check(CommSetXonXoff(port, 1), "CommSetXonXoff");
    check(CommSetXonXoff2(port, 1, 1), "CommSetXonXoff2");
    check(CommSetCtsRts(port, 1, 1), "CommSetCtsRts");
    check(CommSetExtBuffer(port, 0x10), "CommSetExtBuffer");
    check(CommPushState(port), "CommPushState");
    check(CommPopState(port), "CommPopState");
    check(Comm_PopState(port), "Comm_PopState");
    check(CommFlushOutQueue(port), "CommFlushOutQueue");
    check(CommAssertBreak(port, 10), "CommAssertBreak");
    check(CommDetectBreak(port), "CommDetectBreak");
    check(CommCarrierDetect(port), "CommCarrierDetect");
    check(CommDropDTR(port, 10), "CommDropDTR");
    EXPECT_EQ(port->pStateStack, nullptr);
    EXPECT_EQ(CommClose(port), 0);
    kxcomio::replaceLibrarySettings({});
}

INSTANTIATE_TEST_SUITE_P(Kinds, NonDevicePorts, ::testing::Values("nul", "pipe"));

TEST(PtySettings, AnyRateAndFormatRoundTripThroughTermios)
{
    porttest::PtyPair pty;
    CommPort* port = CommOpen2(pty.slavePath().c_str());
    ASSERT_NE(port, nullptr);
    for (uint32_t rate : {300u, 12345u, 115200u, 250000u}) {
        SCOPED_TRACE(rate);
        ASSERT_EQ(CommSetBaud(port, rate), 0);
        uint32_t back = 0;
        ASSERT_EQ(CommQueryBaud(port, &back), 0);
        EXPECT_EQ(back, rate);
    }
    for (uint16_t stop : {2, 0}) {
        SCOPED_TRACE(stop);
        ASSERT_EQ(CommSetState(port, 0xFFFF, 0, 8, stop), 0);
        uint16_t p = 9, data = 0, back = 9;
        ASSERT_EQ(CommQueryState(port, nullptr, &p, &data, &back), 0);
        EXPECT_EQ(p, 0);
        EXPECT_EQ(data, 8);
        EXPECT_EQ(back, stop);
    }
    // A pty keeps 8 bits without parity whatever it is told: the change is refused, not
    // reported as made.
    EXPECT_EQ(CommSetState(port, 0xFFFF, 2, 7, 0xFFFF), EINVAL);
    uint16_t data = 0;
    ASSERT_EQ(CommQueryState(port, nullptr, nullptr, &data, nullptr), 0);
    EXPECT_EQ(data, 8);
    EXPECT_EQ(CommSetState(port, 0xFFFF, 0xFFFF, 9, 0xFFFF), EINVAL);
    EXPECT_EQ(CommClose(port), 0);
}

} // namespace
