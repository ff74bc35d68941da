// Break, carrier and DTR. These lines exist only on serial hardware, which these machines
// lack: the tests run on the in-memory serial line that stands in for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "kxcomio.h"
#include "platform/memory_serial.h"
#include "support/port_fixtures.h"

namespace {

using kxcomio::platform::kLineDtr;
using kxcomio::platform::MemorySerialLine;

class LineSignals : public ::testing::Test {
protected:
    void SetUp() override
    {
        line = MemorySerialLine::create("/test/mem-lines");
        port = CommOpen2("/test/mem-lines");
        ASSERT_NE(port, nullptr);
    }
    void TearDown() override { CommClose(port); }
    DeviceControlBlock block()
    {
        DeviceControlBlock b{};
        EXPECT_EQ(IOCtlGetDCBInfo(port->hPort, &b), 0);
        return b;
    }
    std::shared_ptr<MemorySerialLine> line;
    CommPort* port = nullptr;
};

TEST_F(LineSignals, DropDtrLowersItForAWhileAndRestoresHandshaking)
{
    ASSERT_EQ(CommSetXonXoff(port, 1), 0);
    ASSERT_EQ(CommSetCtsRts(port, 1, 0), 0);
    ASSERT_EQ(CommSetTimeOut(port, 250, 0xFFFF, COMM_READ_NO_WAIT), 0);
    const DeviceControlBlock before = block();
    const SavedPortState* stack = port->pStateStack;

    EXPECT_EQ(CommDropDTR(port, 100), 0);

    // With handshaking off for the drop, DTR and RTS are both under program control; what
    // matters is that DTR stays low for the time asked and comes back.
    const auto history = line->lineHistory();
    const auto low = std::find_if(history.begin(), history.end(), [](const auto& c) { return !(c.lines & kLineDtr); });
    ASSERT_NE(low, history.end()) << "DTR went low";
    const auto back = std::find_if(low, history.end(), [](const auto& c) { return c.lines & kLineDtr; });
    ASSERT_NE(back, history.end()) << "and came back";
    EXPECT_GE(back->when - low->when, std::chrono::milliseconds(100)) << "after the time asked";
    EXPECT_EQ(line->outputLines(), kLineDtr | kxcomio::platform::kLineRts);

    const DeviceControlBlock after = block();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_TRUE(line->flow().xonOutput);
    EXPECT_TRUE(line->flow().xonInput);
    EXPECT_TRUE(line->flow().ctsOutput);
    EXPECT_EQ(port->pStateStack, stack);
}

TEST_F(LineSignals, DropDtrDiscardsWaitingInput)
{
    porttest::writeAll(line->farEnd(), {1, 2, 3});
    for (int i = 0; i < 10000 && CommQueryCharReady(port) < 3; ++i)
        usleep(1000);
    ASSERT_EQ(CommQueryCharReady(port), 3);
    EXPECT_EQ(CommDropDTR(port, 1), 0);
    EXPECT_EQ(CommQueryCharReady(port), 0);
}

TEST_F(LineSignals, DropDtrReportsAFailedRestore)
{
    line->failNext(kxcomio::platform::SerialOp::WriteRate, EIO);
    EXPECT_EQ(CommDropDTR(port, 1), EIO);
    EXPECT_EQ(CommPopState(port), 0) << "the saved node stayed for another try";
}

TEST_F(LineSignals, AssertBreakHoldsItThenLeavesTheComErrorWord)
{
    line->receiveErrors(0, 1, 0);
    EXPECT_EQ(CommAssertBreak(port, 20), 0);
    EXPECT_EQ(line->breaksSent(), 1u);
    EXPECT_FALSE(line->breakOn());
    EXPECT_EQ(port->usError, 0) << "the error word of the break-off request";
}

TEST_F(LineSignals, AssertBreakStopsWhenTheBreakCannotStart)
{
    line->failNext(kxcomio::platform::SerialOp::Break, EIO);
    EXPECT_EQ(CommAssertBreak(port, 20), EIO);
    EXPECT_EQ(line->breaksSent(), 0u);
}

TEST_F(LineSignals, DetectBreakReportsEachBreakOnce)
{
    EXPECT_EQ(CommDetectBreak(port), 0);
    line->receiveBreak();
    EXPECT_EQ(CommDetectBreak(port), 1);
    EXPECT_EQ(CommDetectBreak(port), 0);
    EXPECT_EQ(port->usError, 0);
}

TEST_F(LineSignals, CarrierFollowsDcd)
{
    line->setModemInputs(true, true, false, true);
    EXPECT_EQ(CommCarrierDetect(port), 1);
    line->setModemInputs(true, true, false, false);
    EXPECT_EQ(CommCarrierDetect(port), 0);
    line->failNext(kxcomio::platform::SerialOp::ModemLines, EIO);
    line->setModemInputs(true, true, false, true);
    EXPECT_EQ(CommCarrierDetect(port), 0);
    EXPECT_EQ(port->usError, EIO);
}

TEST_F(LineSignals, ImmediateByteGoesThroughTheTransmitRequest)
{
    EXPECT_EQ(CommWriteCharImm(port, 0x113), 0);
    EXPECT_EQ(line->immediateBytes(), (std::vector<uint8_t>{0x13}));
    EXPECT_EQ(porttest::readCount(line->farEnd(), 1), (porttest::Bytes{0x13}));
}

TEST(LineSignalsOnPty, DropDtrOnALineWithoutModemLinesStillRestores)
{
    porttest::PtyPair pty;
    CommPort* port = CommOpen2(pty.slavePath().c_str());
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(CommSetXonXoff(port, 1), 0);
    EXPECT_EQ(CommDropDTR(port, 1), 0);
    uint16_t flow = 0;
    ASSERT_EQ(CommQueryControl(port, nullptr, nullptr, &flow, nullptr), 0);
    EXPECT_EQ(flow & 0x03, 0x03);
    EXPECT_EQ(CommDetectBreak(port), 0);
    EXPECT_EQ(port->usError, ENOTTY);
    CommClose(port);
}

} // namespace
