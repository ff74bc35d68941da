// Keypad letters, and WaitForOK reading what a modem has sent through the real port layer on a
// pty pair (the test writes the modem's side itself).
#include "core/dial_sequence.h"

#include <kxcomio/frame.h>
#include <kxcomio/port.h>

#include <gtest/gtest.h>
#include <pty.h>
#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

using namespace telyx;

namespace {

TEST(TranslateKeypadLettersTest, LettersBecomeTheirKeysDigitsExceptQAndZ)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"1-800-FLOWERS", "1-800-3569377"},
        {"1-800-flowers", "1-800-3569377"},
        {"ABCDEFGHIJKLMNOPRSTUVWXY", "222333444555666777888999"},
        {"QZqz", "QZQZ"},
        {"Quiz", "Q84Z"},
        {"555-1234", "555-1234"},
        {"+49 (30) 1234*#,", "+49 (30) 1234*#,"},
        {"", ""},
        {"\xC3\xA9t\xC3\xA9",
         "\xC3\x89"
         "8\xC3\x89"}, // a letter with no key stays, upper case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TranslateKeypadLetters(QString::fromUtf8(c.in)).toStdString(), c.out);
    }
}

// A pty whose slave side is opened with CommOpen2; the test writes the modem's answers on the
// master side.
class WaitForOkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[256] = {};
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        port = CommOpen2(name);
        ASSERT_NE(port, nullptr) << Comm_Err(nullptr);
    }
    void TearDown() override
    {
        if (port)
            CommClose(port);
        close(slave);
        close(master);
    }

    // Writes the modem's bytes and waits until all of them are waiting on the port, so the
    // no-wait reads see them.
    void modemSends(const std::string& bytes)
    {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (CommQueryCharReady(port) < bytes.size()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the bytes never arrived";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // What is left to read once WaitForOK has returned (the bytes already waiting).
    std::string leftOver()
    {
        CommSetTimeOut(port, 0, COMM_UNCHANGED, COMM_READ_NO_WAIT);
        std::string rest;
        for (;;) {
            const uint16_t c = CommReadChar(port);
            if (port->fNoData || Comm_Err(port))
                return rest;
            rest += static_cast<char>(c);
        }
    }

    int master = -1;
    int slave = -1;
    CommPort* port = nullptr;
};

TEST_F(WaitForOkTest, StopsRightAfterTheOkLineAndLeavesTheRest)
{
    modemSends("ATE0X1\r\r\nOK\r\nRING\r\n");
    WaitForOK(port);
    EXPECT_EQ(leftOver(), "\nRING\r\n");
}

TEST_F(WaitForOkTest, ReadsEverythingWaitingWhenNoOkCameAndNeverWaitsForMore)
{
    modemSends("\r\nERROR\r\nOKAY\r\nOK");
    WaitForOK(port);
    EXPECT_EQ(leftOver(), "");
}

TEST_F(WaitForOkTest, AnOverlongLineIsCutAndCannotPassForOk)
{
    modemSends("\r" + std::string(3000, 'x') + "OK\rLATER");
    WaitForOK(port);
    EXPECT_EQ(leftOver(), "") << "the cut line was not OK, so reading went on to the end";
}

} // namespace
