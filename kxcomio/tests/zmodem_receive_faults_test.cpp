// Our ZModem receiver where a wrong file would otherwise be reported as a success: a partial
// file that is not the start of the sender's file, a local file longer than the sender's, a
// disk that fills up, a file that ends at another length than announced, and a sender's size
// claim that must not take the disk. lrzsz's sz is the sender where it shows the fault; a
// scripted sender where sz cannot be made to (no answer to ZCRC, a false size).
#include <future>
#include <sys/resource.h>

#include "zmodem_support.h"
#include "xfer/files.h"
#include "xfer/frame.h"

using namespace zmtest;

namespace {

constexpr uint32_t kSkip = 0;
constexpr uint32_t kResume = 2;
constexpr uint32_t kResumeUnchecked = 3;

// sz on the far side of a pty pair, our receiver into a folder of the test.
class ZModemReceiveFromSzTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!lrzszInstalled())
            GTEST_SKIP() << "lrzsz or socat is not installed";
        fs::create_directory(dir / "theirs");
        fs::create_directory(dir / "ours");
    }

    // Receives file.bin from sz; returns our result and sets szExit.
    uint16_t receiveFromSz(Transfer& t, int* szExit, const rlimit* limit = nullptr)
    {
        LrzszPeer peer(Link::Pty, dir);
        const std::string name = peer.start("sz -q file.bin", dir / "theirs");
        CommPort* port = CommOpen2(name.c_str());
        EXPECT_NE(port, nullptr);
        if (!port)
            return 0xEEEE;
        // The limit applies to our side only: sz and socat were started before it.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        if (limit)
            setrlimit(RLIMIT_FSIZE, limit);
        const uint16_t rc = XferReceiveZModem(port, 0, (dir / "ours").c_str(), &t.ctl);
        if (limit)
            setrlimit(RLIMIT_FSIZE, &saved);
        CommClose(port);
        *szExit = peer.finish();
        return rc;
    }

    std::string source() const { return dir / "theirs/file.bin"; }
    std::string target() const { return dir / "ours/file.bin"; }

    TempDir dir;
};

// The first count our receiver reported: a resume shows it past the local length.
uint32_t firstCount(const Transfer& t) { return t.numbers.empty() ? 0 : t.numbers.front(); }

// A resume goes on from the local file only when sz confirms (ZCRC of the local length) that
// it is the start of its file; otherwise, and when the local file is longer than sz's, the
// file is received from 0 and cut to sz's length.
TEST_F(ZModemReceiveFromSzTest, ResumeOnlyFromAPartialFileTheSenderConfirms)
{
    const Bytes data = randomBytes(1048576, 13);
    struct Case {
        const char* what;
        Bytes local;
        bool resumed;
    };
    const Case cases[] = {
        {"start of the same file", Bytes(data.begin(), data.begin() + 300000), true},
        {"300,000 different bytes", randomBytes(300000, 99), false},
        {"longer than the sender's file", randomBytes(1548576, 98), false},
        {"the same length, different bytes", randomBytes(1048576, 97), false},
    };
    writeFile(source(), data);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(target(), c.local);
        Transfer t;
        t.existsAnswer = kResume;
        int szExit = -2;
        EXPECT_EQ(receiveFromSz(t, &szExit), 0);
        EXPECT_EQ(szExit, 0);
        EXPECT_TRUE(readFile(target()) == data) << "size " << fs::file_size(target());
        EXPECT_EQ(t.last(), XFMSG_SUCCESS);
        if (c.resumed)
            EXPECT_GE(firstCount(t), 300000u);
        else
            EXPECT_LT(firstCount(t), 300000u);
    }
}

// Skipping stays skipping, whatever the local file is.
TEST_F(ZModemReceiveFromSzTest, LongerLocalFileIsLeftAloneWhenAskedToSkip)
{
    writeFile(source(), randomBytes(100000, 1));
    const Bytes local = randomBytes(150000, 2);
    writeFile(target(), local);
    Transfer t;
    t.existsAnswer = kSkip;
    int szExit = -2;
    EXPECT_EQ(receiveFromSz(t, &szExit), 0);
    EXPECT_EQ(szExit, 0);
    EXPECT_TRUE(readFile(target()) == local);
    EXPECT_TRUE(t.has(XFMSG_SKIPPED));
}

// A file size limit stands in for a full disk (the write fails with EFBIG as it would with
// ENOSPC). The file keeps exactly the bytes written, a prefix of the source; the transfer
// fails with the disk-full message; a resume afterwards completes the file correctly.
TEST_F(ZModemReceiveFromSzTest, FullDiskKeepsTheBytesWrittenAndResumesCorrectly)
{
    const Bytes data = randomBytes(600000, 21);
    writeFile(source(), data);
    sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{262144 + 1000, RLIM_INFINITY};
    {
        Transfer t;
        int szExit = -2;
        EXPECT_EQ(receiveFromSz(t, &szExit, &limit), 1);
        EXPECT_NE(szExit, 0);
        EXPECT_TRUE(t.has(XFMSG_DISK_FULL));
        EXPECT_NE(t.last(), XFMSG_SUCCESS);
        const Bytes got = readFile(target());
        EXPECT_GT(got.size(), 0u);
        EXPECT_LE(got.size(), limit.rlim_cur);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin())) << "a prefix of the source";
    }
    signal(SIGXFSZ, previous);
    {
        Transfer t;
        t.existsAnswer = kResume;
        int szExit = -2;
        EXPECT_EQ(receiveFromSz(t, &szExit), 0);
        EXPECT_EQ(szExit, 0);
        EXPECT_TRUE(readFile(target()) == data);
    }
}

// A scripted sender on the master side of a pty, our receiver on the slave side.
class ZModemScriptedSenderTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(dir / "recv"); }
    void TearDown() override
    {
        kxcomio::XferSetTimeScale(100);
        if (port)
            CommClose(port);
    }
    std::future<uint16_t> receive(Transfer& t)
    {
        port = CommOpen2(peer.portName().c_str());
        EXPECT_NE(port, nullptr);
        return std::async(std::launch::async,
                          [this, &t] { return XferReceiveZModem(port, 0, (dir / "recv").c_str(), &t.ctl); });
    }
    void offerFile(const std::string& info)
    {
        peer.sendBinary(ZHeader::withFlags(ZFILE, ZCBIN), true);
        Bytes sub = {'f', '.', 'b', 'i', 'n', 0};
        sub.insert(sub.end(), info.begin(), info.end());
        peer.sendSubpacket(sub, ZCRCW, true);
    }
    void sendData(uint32_t from, const Bytes& data, uint8_t end)
    {
        peer.sendBinary(ZHeader::withPosition(ZDATA, from), true);
        peer.sendSubpacket(data, end, true);
    }
    // ZEOF, ZRINIT, ZFIN, "OO".
    void endSession(uint32_t at)
    {
        peer.sendBinary(ZHeader::withPosition(ZEOF, at), true);
        ASSERT_TRUE(peer.expectHeader(ZRINIT));
        peer.sendHex(ZHeader::withPosition(ZFIN, 0));
        ASSERT_TRUE(peer.expectHeader(ZFIN));
        peer.write(Bytes{'O', 'O'});
    }

    TempDir dir;
    ScriptedPeer peer;
    CommPort* port = nullptr;
};

// A sender that never answers ZCRC: the partial file is kept only when the caller answered
// "resume unchecked"; with a plain resume it is received again from 0.
TEST_F(ZModemScriptedSenderTest, UnansweredCrcRequestResumesOnlyWhenAllowedUnchecked)
{
    const Bytes whole = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    for (const uint32_t answer : {kResume, kResumeUnchecked}) {
        SCOPED_TRACE(answer);
        kxcomio::XferSetTimeScale(10);
        writeFile(dir / "recv/f.bin", Bytes{'h', 'e', 'X', 'X', 'X'});
        Transfer t;
        t.existsAnswer = answer;
        auto result = receive(t);
        ASSERT_TRUE(peer.expectHeader(ZRINIT));
        offerFile("11 0");
        auto crc = peer.expectHeader(ZCRC);
        ASSERT_TRUE(crc) << "the receiver asks for the CRC of the local length";
        EXPECT_EQ(crc->header.position(), 5u);
        auto rpos = peer.expectHeader(ZRPOS);
        ASSERT_TRUE(rpos);
        const uint32_t from = rpos->header.position();
        EXPECT_EQ(from, answer == kResume ? 0u : 5u);
        sendData(from, Bytes(whole.begin() + from, whole.end()), ZCRCE);
        endSession(11);
        EXPECT_EQ(result.get(), 0);
        const Bytes got = readFile(dir / "recv/f.bin");
        if (answer == kResume)
            EXPECT_TRUE(got == whole);
        else
            EXPECT_EQ(std::string(got.begin(), got.end()), "heXXX world");
        CommClose(port);
        port = nullptr;
    }
}

// A file that ends short of (or past) the size its sender announced is never a success.
TEST_F(ZModemScriptedSenderTest, FileEndingAtAnotherLengthThanAnnouncedFails)
{
    for (const char* info : {"10 0", "3 0"}) {
        SCOPED_TRACE(info);
        Transfer t;
        t.existsAnswer = 1;
        auto result = receive(t);
        ASSERT_TRUE(peer.expectHeader(ZRINIT));
        offerFile(info);
        ASSERT_TRUE(peer.expectHeader(ZRPOS));
        sendData(0, Bytes(5, 'x'), ZCRCE);
        endSession(5);
        EXPECT_EQ(result.get(), 1);
        EXPECT_TRUE(t.has(XFMSG_FILE_INCOMPLETE));
        EXPECT_FALSE(t.has(XFMSG_SUCCESS));
        EXPECT_EQ(fs::file_size(dir / "recv/f.bin"), 5u);
        CommClose(port);
        port = nullptr;
    }
}

// A sender announcing 1 GiB and sending 100 bytes: while the session runs at most a bounded
// reservation is allocated to the file, and nothing past its data after the session.
TEST_F(ZModemScriptedSenderTest, AnnouncedSizeReservesABoundedAmountOnly)
{
    const std::string path = dir / "recv/f.bin";
    auto allocated = [&] {
        struct stat st { };
        stat(path.c_str(), &st);
        return uint64_t(st.st_blocks) * 512;
    };
    Transfer t;
    t.existsAnswer = 1;
    auto result = receive(t);
    ASSERT_TRUE(peer.expectHeader(ZRINIT));
    offerFile(std::to_string(uint64_t(1) << 30) + " 0");
    ASSERT_TRUE(peer.expectHeader(ZRPOS));
    sendData(0, Bytes(100, 'x'), ZCRCW);
    ASSERT_TRUE(peer.expectHeader(ZACK));
    EXPECT_LE(allocated(), kxcomio::kXferMaxReservation) << "while the session runs";
    endSession(100);
    EXPECT_EQ(result.get(), 1) << "shorter than announced";
    EXPECT_EQ(fs::file_size(path), 100u);
    EXPECT_LE(allocated(), 65536u) << "after the session";
}

} // namespace

namespace {

// The texts of the ending messages above name the file.
TEST(ZModemReceiveFaultMessages, TextsNameTheFile)
{
    const struct {
        uint16_t msg;
        const char* expected;
    } cases[] = {
        {XFMSG_DISK_FULL, "Disk full: /tmp/x.bin was cut to the bytes written"},
        {XFMSG_FILE_INCOMPLETE, "File incomplete (length differs from the announced size): /tmp/x.bin"},
        {XFMSG_FILE_TOO_LARGE, "File too large to carry whole after a line error past 4 GiB: /tmp/x.bin"},
    };
    for (const auto& c : cases) {
        char text[XFER_MSGTEXT_MAX];
        EXPECT_STREQ(XferMsgText(text, c.msg, "/tmp/x.bin"), c.expected);
    }
}

} // namespace
