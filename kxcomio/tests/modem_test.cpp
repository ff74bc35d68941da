// The modem layer on a pty pair: the test reads on the far end what a modem would receive.
// (A real modem cannot exist here; the command strings are checked byte for byte instead.)
#include "kxcomio/modem.h"
#include "support/pty_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using kxtest::Bytes;
using kxtest::PtyPort;
using namespace std::chrono_literals;

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class ModemTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(ModemAssociate(port()), 0); }
    void TearDown() override { ModemUnAssociate(port()); }
    CommPort* port() { return pty.port(); }
    ModemInfo& record() { return *port()->pModem; }
    std::string received(std::size_t count) { return text(pty.receive(count)); }

    PtyPort pty;
};

TEST_F(ModemTest, AssociateStartsEmptyWithTheDefaultDelay)
{
    EXPECT_EQ(record().chDelay, '~');
    EXPECT_EQ(record().ulDelay, 100u);
    EXPECT_EQ(record().pszInit, nullptr);
    ASSERT_EQ(ModemSetInitStrg(port(), "ATZ\r"), 0);
    ASSERT_EQ(ModemSetDelayChar(port(), ',', 5), 0);
    // A second association starts afresh.
    EXPECT_EQ(ModemAssociate(port()), 0);
    EXPECT_EQ(record().pszInit, nullptr);
    EXPECT_EQ(record().chDelay, '~');
    EXPECT_EQ(ModemUnAssociate(port()), 0);
    EXPECT_EQ(port()->pModem, nullptr);
    EXPECT_EQ(ModemUnAssociate(port()), 0);
}

TEST_F(ModemTest, CallsWithoutARecordOrWithNullArgumentsGive87)
{
    ModemUnAssociate(port());
    std::uint16_t result = 7;
    EXPECT_EQ(ModemAssociate(nullptr), 87);
    EXPECT_EQ(ModemUnAssociate(nullptr), 87);
    EXPECT_EQ(ModemSetInitStrg(port(), "x"), 87);
    EXPECT_EQ(ModemSetDialStrg(port(), "x", "y"), 87);
    EXPECT_EQ(ModemSetHangUp(port(), "x"), 87);
    EXPECT_EQ(ModemSetAnswerStrg(port(), "x"), 87);
    EXPECT_EQ(ModemSetDelayChar(port(), '~', 1), 87);
    EXPECT_EQ(ModemAddConnectStrg(port(), "CONNECT", 1), 87);
    EXPECT_EQ(ModemAddConnectFailStrg(port(), "BUSY"), 87);
    EXPECT_EQ(ModemClearConnectStrgs(port()), 0);
    EXPECT_EQ(ModemClearConnectFailStrgs(port()), 0);
    EXPECT_EQ(ModemDial(port(), "123"), 87);
    EXPECT_EQ(ModemSendInit(port()), 87);
    EXPECT_EQ(ModemHangUp(port(), 0), 87);
    EXPECT_EQ(ModemSetAutoAns(port()), 87);
    EXPECT_EQ(ModemMatchBaud(port(), "OK", &result), 87);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(ModemWriteStr(nullptr, "x"), 87);
    EXPECT_EQ(ModemWriteStr(port(), nullptr), 87);
    ModemAssociate(port());
    EXPECT_EQ(ModemAddConnectStrg(port(), nullptr, 1), 87);
    EXPECT_EQ(ModemAddConnectFailStrg(port(), nullptr), 87);
    EXPECT_EQ(ModemDial(port(), nullptr), 87);
    EXPECT_EQ(ModemMatchBaud(port(), nullptr, &result), 87);
    EXPECT_EQ(ModemMatchBaud(port(), "OK", nullptr), 87);
}

TEST_F(ModemTest, StringsArePrivateCopies)
{
    char command[] = "ATZ\r";
    ASSERT_EQ(ModemSetInitStrg(port(), command), 0);
    command[0] = 'X';
    EXPECT_STREQ(record().pszInit, "ATZ\r");
    ASSERT_EQ(ModemSetInitStrg(port(), nullptr), 0);
    EXPECT_EQ(record().pszInit, nullptr);
}

TEST_F(ModemTest, TablesHoldTwelveConnectAndSixFailureStrings)
{
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(ModemAddConnectStrg(port(), ("CONNECT " + std::to_string(i)).c_str(), 1), 0);
    EXPECT_EQ(ModemAddConnectStrg(port(), "CONNECT", 1), 8);
    EXPECT_EQ(ModemClearConnectStrgs(port()), 12);
    EXPECT_EQ(ModemClearConnectStrgs(port()), 0);
    EXPECT_EQ(ModemAddConnectStrg(port(), "CONNECT", 1), 0) << "cleared entries are free again";

    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(ModemAddConnectFailStrg(port(), "BUSY"), 0);
    EXPECT_EQ(ModemAddConnectFailStrg(port(), "NO DIALTONE"), 8);
    EXPECT_EQ(ModemClearConnectFailStrgs(port()), 6);
}

TEST_F(ModemTest, MatchBaudClassifiesResponses)
{
    ASSERT_EQ(ModemAddConnectStrg(port(), "CONNECT 9600", 9600), 0);
    ASSERT_EQ(ModemAddConnectStrg(port(), "CONNECT 2400", 2400), 0);
    ASSERT_EQ(ModemAddConnectStrg(port(), "CONNECT", 300), 0);
    ASSERT_EQ(ModemAddConnectStrg(port(), "NO CARRIER", 1), 0);
    ASSERT_EQ(ModemAddConnectStrg(port(), "CONNECT 57600", 57600), 0); // after CONNECT: never reached
    ASSERT_EQ(ModemAddConnectFailStrg(port(), "NO CARRIER"), 0);
    ASSERT_EQ(ModemAddConnectFailStrg(port(), "busy"), 0);
    struct Case {
        const char* response;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {"connect 2400/ARQ", 2400},
        {"CONNECT 9600", 9600},
        {"CONNECT 57600", 300},
        {"CONNECT", 300},
        {"NO CARRIER", MODEM_MATCH_FAILED},
        {"BUSY", MODEM_MATCH_FAILED},
        {"CONN", 0},
        {"", 0},
        {"OK", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        std::uint16_t result = 12345;
        EXPECT_EQ(ModemMatchBaud(port(), c.response, &result), 0);
        EXPECT_EQ(result, c.expected);
    }
}

TEST_F(ModemTest, WriteStrPausesAtTheDelayCharacterAndNeverSendsIt)
{
    ASSERT_EQ(ModemSetDelayChar(port(), '~', 400), 0);
    const auto start = std::chrono::steady_clock::now();
    std::uint16_t status = 1;
    std::thread sender([&] { status = ModemWriteStr(port(), "ATZ~~ATDT5551234\r"); });
    EXPECT_EQ(received(3), "ATZ");
    // The sender now pauses twice before the rest: nothing more is on the line yet.
    EXPECT_FALSE(pty.farEndHasInput());
    EXPECT_EQ(received(12), "ATDT5551234\r");
    sender.join();
    EXPECT_EQ(status, 0);
    // A pause never ends early, so two of them take at least their sum.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 800ms);
    EXPECT_FALSE(pty.farEndHasInput());
}

TEST_F(ModemTest, WriteStrSendsTheTextAsItIsWithoutDelayHandling)
{
    struct Case {
        const char* name;
        bool withRecord;
    };
    for (const Case c : {Case{"delay character 0", true}, Case{"no modem record", false}}) {
        SCOPED_TRACE(c.name);
        if (c.withRecord)
            ModemSetDelayChar(port(), 0, 10000);
        else
            ModemUnAssociate(port());
        EXPECT_EQ(ModemWriteStr(port(), "AT~~Z\r"), 0);
        EXPECT_EQ(received(6), "AT~~Z\r");
    }
}

TEST_F(ModemTest, TrailingDelayCharacterEndsWithAPause)
{
    ASSERT_EQ(ModemSetDelayChar(port(), '~', 1), 0);
    EXPECT_EQ(ModemWriteStr(port(), "~+++~"), 0);
    EXPECT_EQ(received(3), "+++");
    EXPECT_EQ(ModemWriteStr(port(), ""), 0);
    EXPECT_FALSE(pty.farEndHasInput());
}

TEST_F(ModemTest, DialSendsPrefixNumberAndSuffix)
{
    EXPECT_EQ(ModemDial(port(), "5551234"), 0);
    EXPECT_EQ(received(7), "5551234");
    ASSERT_EQ(ModemSetDialStrg(port(), "ATDT", "\r"), 0);
    EXPECT_EQ(ModemDial(port(), "555~1234"), 0);
    EXPECT_EQ(received(12), "ATDT5551234\r");
    ASSERT_EQ(ModemSetDialStrg(port(), nullptr, ";\r"), 0);
    EXPECT_EQ(ModemDial(port(), "9"), 0);
    EXPECT_EQ(received(3), "9;\r");
}

TEST_F(ModemTest, DialStopsAtTheFirstFailingWrite)
{
    ASSERT_EQ(ModemSetDialStrg(port(), "ATDT", "\r"), 0);
    pty.closeFarEnd(); // writes to a pty whose far end is gone fail
    const std::uint16_t status = ModemDial(port(), "123");
    EXPECT_NE(status, 0);
    EXPECT_EQ(Comm_Err(port()), status);
}

TEST_F(ModemTest, InitAnswerAndHangUpSendTheirStringsWhenSet)
{
    EXPECT_EQ(ModemSendInit(port()), 0);
    EXPECT_EQ(ModemSetAutoAns(port()), 0);
    EXPECT_EQ(ModemHangUp(port(), 0), 0);
    EXPECT_FALSE(pty.farEndHasInput());

    ASSERT_EQ(ModemSetInitStrg(port(), "ATZ\r"), 0);
    ASSERT_EQ(ModemSetAnswerStrg(port(), "ATS0=1\r"), 0);
    ASSERT_EQ(ModemSetHangUp(port(), "~~~+++~~~ATH0\r"), 0);
    ASSERT_EQ(ModemSetDelayChar(port(), '~', 1), 0);
    EXPECT_EQ(ModemSendInit(port()), 0);
    EXPECT_EQ(received(4), "ATZ\r");
    EXPECT_EQ(ModemSetAutoAns(port()), 0);
    EXPECT_EQ(received(7), "ATS0=1\r");
    // On a pty the DTR drop fails; its result is ignored and the string still goes out.
    EXPECT_EQ(ModemHangUp(port(), 1), 0);
    EXPECT_EQ(received(8), "+++ATH0\r");
}

TEST_F(ModemTest, TransferMovesTheRecordsContentsToAnotherPort)
{
    ASSERT_EQ(ModemSetInitStrg(port(), "ATZ\r"), 0);
    ASSERT_EQ(ModemSetDialStrg(port(), "ATDP", "\r"), 0);
    ASSERT_EQ(ModemSetHangUp(port(), "ATH\r"), 0);
    ASSERT_EQ(ModemSetAnswerStrg(port(), "ATA\r"), 0);
    ASSERT_EQ(ModemSetDelayChar(port(), '^', 250), 0);
    ASSERT_EQ(ModemAddConnectStrg(port(), "CONNECT 1200", 1200), 0);
    ASSERT_EQ(ModemAddConnectStrg(port(), "CONNECT", 300), 0);
    ASSERT_EQ(ModemClearConnectStrgs(port()), 2);
    ASSERT_EQ(ModemAddConnectStrg(port(), "CONNECT 2400", 2400), 0);
    ASSERT_EQ(ModemAddConnectFailStrg(port(), "BUSY"), 0);

    PtyPort other;
    ASSERT_EQ(ModemAssociate(other.port()), 0);
    ASSERT_EQ(ModemSetHangUp(other.port(), "old"), 0);
    ASSERT_EQ(ModemAddConnectStrg(other.port(), "old 1", 1), 0);
    ASSERT_EQ(ModemAddConnectStrg(other.port(), "old 2", 2), 0);
    EXPECT_EQ(ModemTransfer(other.port(), port()), 0);
    EXPECT_EQ(port()->pModem, nullptr);
    const ModemInfo& moved = *other.port()->pModem;
    EXPECT_STREQ(moved.pszInit, "ATZ\r");
    EXPECT_STREQ(moved.pszDialPrefix, "ATDP");
    EXPECT_STREQ(moved.pszDialSuffix, "\r");
    EXPECT_STREQ(moved.pszHangUp, "ATH\r");
    EXPECT_STREQ(moved.pszAnswer, "ATA\r");
    EXPECT_EQ(moved.chDelay, '^');
    EXPECT_EQ(moved.ulDelay, 250u);
    EXPECT_STREQ(moved.aConnect[0].pszResponse, "CONNECT 2400");
    EXPECT_EQ(moved.aConnect[0].usValue, 2400);
    EXPECT_EQ(moved.aConnect[1].pszResponse, nullptr) << "the target's old entries are gone";
    EXPECT_STREQ(moved.apszFail[0], "BUSY");
    std::uint16_t result = 0;
    EXPECT_EQ(ModemMatchBaud(other.port(), "CONNECT 2400/V42", &result), 0);
    EXPECT_EQ(result, 2400);
    ModemUnAssociate(other.port());
}

TEST_F(ModemTest, CopyFromAPortWithoutARecordEmptiesTheTarget)
{
    ASSERT_EQ(ModemSetInitStrg(port(), "ATZ\r"), 0);
    ASSERT_EQ(ModemSetDelayChar(port(), 0, 5), 0);
    PtyPort bare;
    EXPECT_EQ(ModemCopy(port(), bare.port()), 0);
    ASSERT_NE(port()->pModem, nullptr);
    EXPECT_EQ(record().pszInit, nullptr);
    EXPECT_EQ(record().chDelay, '~');
    EXPECT_EQ(record().ulDelay, 100u);
    EXPECT_EQ(bare.port()->pModem, nullptr);

    EXPECT_EQ(ModemCopy(nullptr, port()), 87);
    EXPECT_EQ(ModemCopy(port(), nullptr), 87);
    EXPECT_EQ(ModemTransfer(port(), nullptr), 87);
    EXPECT_NE(port()->pModem, nullptr);
}

// Copying or transferring a port onto itself would wipe its strings before copying them.
TEST_F(ModemTest, CopyOrTransferOntoTheSamePortKeepsEverything)
{
    ASSERT_EQ(ModemSetInitStrg(port(), "ATZ\r"), 0);
    EXPECT_EQ(ModemCopy(port(), port()), 0);
    EXPECT_EQ(ModemTransfer(port(), port()), 0);
    ASSERT_NE(port()->pModem, nullptr);
    EXPECT_STREQ(record().pszInit, "ATZ\r");
}

} // namespace
