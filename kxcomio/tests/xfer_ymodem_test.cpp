// YModem against a scripted peer on a pty: header blocks both ways, block layouts, G mode,
// repeated headers, and hostile senders whose names and sizes must not do harm.
#include "xfer_pty_peer.h"

#include "frame/settings.h"
#include "xfer/frame.h"
#include "xfer/ymodem_header.h"

#include <cstring>
#include <future>
#include <sys/stat.h>

using namespace xfertest;
namespace fs = std::filesystem;

namespace {

constexpr uint8_t SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;

Bytes headerBlock(const std::string& name, const std::string& info, size_t size = 128)
{
    Bytes data(size, 0);
    std::copy(name.begin(), name.end(), data.begin());
    std::copy(info.begin(), info.end(), data.begin() + static_cast<long>(name.size()) + 1);
    return block(0, data);
}

class YModemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kxcomio::XferSetTimeScale(5);
        port = CommOpen2(peer.portName().c_str());
        ASSERT_NE(port, nullptr) << "error " << Comm_Err(nullptr);
        ctl = control(log);
        saved = kxcomio::librarySettings();
        auto utc = saved;
        utc.utcYModem = true; // times on the wire are true UTC, as lrzsz has them
        kxcomio::replaceLibrarySettings(utc);
    }
    void TearDown() override
    {
        if (port != nullptr)
            CommClose(port);
        kxcomio::XferSetTimeScale(100);
        kxcomio::replaceLibrarySettings(saved);
    }

    std::future<uint16_t> receive(bool g, const std::string& into)
    {
        return std::async(std::launch::async, [=, this] { return XferReceiveYModem(port, 0, g, into.c_str(), &ctl); });
    }

    struct SentBlock {
        int header = -1;
        uint8_t number = 0;
        Bytes data;
    };
    SentBlock readBlock()
    {
        SentBlock b;
        b.header = peer.readByte();
        if (b.header != SOH && b.header != STX)
            return b;
        size_t size = b.header == STX ? 1024 : 128;
        Bytes raw = peer.read(size + 4);
        EXPECT_EQ(raw.size(), size + 4);
        if (raw.size() != size + 4)
            return b;
        b.number = raw[0];
        b.data.assign(raw.begin() + 2, raw.begin() + 2 + static_cast<long>(size));
        Bytes again = block(b.number, b.data);
        EXPECT_TRUE(std::equal(again.begin() + 1, again.end(), raw.begin())) << "CRC";
        return b;
    }

    PtyPeer peer;
    TempDir dir;
    StatusLog log;
    XferControl ctl{};
    CommPort* port = nullptr;
    kxcomio::LibrarySettings saved;
};

TEST_F(YModemTest, SenderPutsNameSizeAndTimeInTheHeaderAndShortBlocksAtTheTail)
{
    Bytes first = pattern(2900, 1);
    Bytes second = pattern(3000, 2);
    writeFile(dir / "a.txt", first);
    writeFile(dir / "b.bin", second);
    struct timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 0}};
    utimensat(AT_FDCWD, (dir / "a.txt").c_str(), times, 0);
    std::string specs = dir / "a.txt" + " " + dir / "b.bin";
    auto result =
        std::async(std::launch::async, [&] { return XferSendYModem(port, specs.c_str(), XFY_NODIRS, 0, &ctl); });
    struct Expect {
        std::string name;
        const Bytes* data;
        std::vector<size_t> sizes;
    } files[] = {
        {"a.txt", &first, {1024, 1024, 128, 128, 128, 128, 128, 128, 128}},
        {"b.bin", &second, {1024, 1024, 1024}},
    };
    for (const Expect& f : files) {
        SCOPED_TRACE(f.name);
        peer.write('C');
        SentBlock header = readBlock();
        ASSERT_EQ(header.header, SOH);
        EXPECT_EQ(header.number, 0);
        kxcomio::YModemHeader h = kxcomio::XferParseYModemHeader(header.data.data());
        EXPECT_EQ(h.name, f.name);
        EXPECT_EQ(h.size, f.data->size());
        if (f.name == "a.txt") {
            EXPECT_EQ(h.info, "2900 13727410000");
        }
        peer.write(ACK);
        peer.write('C');
        Bytes got;
        uint8_t number = 1;
        for (size_t size : f.sizes) {
            SentBlock b = readBlock();
            EXPECT_EQ(b.data.size(), size);
            EXPECT_EQ(b.number, number++);
            got.insert(got.end(), b.data.begin(), b.data.end());
            peer.write(ACK);
        }
        EXPECT_EQ(peer.readByte(), EOT);
        peer.write(ACK);
        ASSERT_GE(got.size(), f.data->size());
        EXPECT_TRUE(std::equal(f.data->begin(), f.data->end(), got.begin()));
        EXPECT_TRUE(std::all_of(got.begin() + static_cast<long>(f.data->size()), got.end(),
                                [](uint8_t c) { return c == 0x1A; }));
    }
    peer.write('C');
    SentBlock end = readBlock();
    EXPECT_EQ(end.number, 0);
    EXPECT_EQ(end.data, Bytes(128, 0));
    peer.write(ACK);
    EXPECT_EQ(result.get(), 0);
    EXPECT_EQ(log.last(), XFMSG_SUCCESS);
}

TEST_F(YModemTest, SenderLimitsRetriesPerBlockNotPerFile)
{
    Bytes data = pattern(14 * 1024, 9);
    writeFile(dir / "long.bin", data);
    std::string specs = dir / "long.bin";
    auto result =
        std::async(std::launch::async, [&] { return XferSendYModem(port, specs.c_str(), XFY_NODIRS, 0, &ctl); });
    peer.write('C');
    ASSERT_EQ(readBlock().number, 0);
    peer.write(ACK);
    peer.write('C');
    Bytes got;
    for (int n = 1; n <= 14; ++n) {
        SentBlock first = readBlock();
        peer.write(NAK); // every block once: fourteen retries for the file
        SentBlock again = readBlock();
        ASSERT_EQ(again.number, static_cast<uint8_t>(n));
        EXPECT_EQ(again.data, first.data);
        got.insert(got.end(), again.data.begin(), again.data.end());
        peer.write(ACK);
    }
    EXPECT_EQ(peer.readByte(), EOT);
    peer.write(ACK);
    EXPECT_EQ(got, data);
    peer.write('C');
    readBlock();
    peer.write(ACK);
    EXPECT_EQ(result.get(), 0);

    // Twelve NAKs for one block end the transfer.
    log.messages.clear();
    auto failing =
        std::async(std::launch::async, [&] { return XferSendYModem(port, specs.c_str(), XFY_NODIRS, 0, &ctl); });
    peer.write('C');
    readBlock();
    for (int i = 0; i < 12; ++i) {
        peer.write(NAK);
        if (i < 11) {
            ASSERT_EQ(readBlock().number, 0);
        }
    }
    EXPECT_EQ(failing.get(), 1);
    EXPECT_TRUE(log.has(XFMSG_TOO_MANY_RETRIES));
    peer.drain(300);
}

// How the receiver treats the closing empty header the first time it comes.
struct ClosingCase {
    const char* label;
    int firstAnswer; // -1: none at all
};

class YModemSilentReceiverTest : public YModemTest, public ::testing::WithParamInterface<ClosingCase> { };

TEST_P(YModemSilentReceiverTest, SenderSendsBlocksAgainWhenTheirAnswersDoNotCome)
{
    // The receiver swallows the header and the first data block without a word (lrzsz's rb
    // throws away what comes right after its ACK or request), then the closing header once;
    // its ACK to the closing header never arrives (lost as it exits). After a time-out the
    // sender waits only 3 s for the answer to its repeat; at this scale the peer has 0.6 s.
    kxcomio::XferSetTimeScale(20);
    Bytes data = pattern(1500, 6);
    writeFile(dir / "a.bin", data);
    std::string specs = dir / "a.bin";
    auto result =
        std::async(std::launch::async, [&] { return XferSendYModem(port, specs.c_str(), XFY_NODIRS, 0, &ctl); });
    peer.write('C');
    SentBlock lost = readBlock();
    SentBlock header = readBlock();
    ASSERT_EQ(header.header, SOH) << "the header again";
    ASSERT_EQ(header.number, 0);
    EXPECT_EQ(header.data, lost.data);
    EXPECT_EQ(kxcomio::XferParseYModemHeader(header.data.data()).name, "a.bin");
    peer.write(ACK);
    peer.write('C');
    Bytes got;
    std::vector<uint8_t> numbers;
    for (int send = 0; send < 6; ++send) {
        SentBlock b = readBlock();
        numbers.push_back(b.number);
        if (send == 0)
            continue; // swallowed
        got.insert(got.end(), b.data.begin(), b.data.end());
        peer.write(ACK);
    }
    EXPECT_EQ(numbers, (std::vector<uint8_t>{1, 1, 2, 3, 4, 5}));
    ASSERT_EQ(got.size(), 1024u + 4 * 128);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
    EXPECT_EQ(peer.readByte(), EOT);
    peer.write(ACK);

    const ClosingCase& c = GetParam();
    peer.write('C');
    EXPECT_EQ(readBlock().data, Bytes(128, 0));
    if (c.firstAnswer >= 0)
        peer.write(static_cast<uint8_t>(c.firstAnswer));
    EXPECT_EQ(readBlock().data, Bytes(128, 0)) << "the closing header again";
    EXPECT_EQ(result.get(), 0) << "no answer to the repeat: the files all arrived";
    EXPECT_TRUE(peer.drain(200).empty()) << "no third copy";
    EXPECT_TRUE(log.has(XFMSG_SENDER_TIMEOUT));
    EXPECT_EQ(log.last(), XFMSG_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Closing, YModemSilentReceiverTest,
                         ::testing::Values(ClosingCase{"asks_again", 'C'}, ClosingCase{"naks", NAK},
                                           ClosingCase{"silent", -1}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(YModemTest, SenderGivesUpWhenItsHeaderIsNeverAnswered)
{
    writeFile(dir / "a.bin", pattern(10));
    std::string specs = dir / "a.bin";
    auto result =
        std::async(std::launch::async, [&] { return XferSendYModem(port, specs.c_str(), XFY_NODIRS, 0, &ctl); });
    peer.write('C');
    for (int send = 0; send < 12; ++send) {
        SentBlock b = readBlock();
        ASSERT_EQ(b.header, SOH) << "send " << send;
        EXPECT_EQ(b.number, 0);
    }
    EXPECT_EQ(peer.read(8, 2000), Bytes(8, CAN)) << "no thirteenth copy";
    EXPECT_EQ(result.get(), 1);
    EXPECT_EQ(std::count(log.messages.begin(), log.messages.end(), XFMSG_SENDER_TIMEOUT), 12);
    ASSERT_GE(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[log.messages.size() - 2], XFMSG_TOO_MANY_RETRIES);
    EXPECT_EQ(log.last(), XFMSG_FAILED);
}

TEST_F(YModemTest, SenderWithoutGFlagIgnoresGRequests)
{
    writeFile(dir / "a.txt", pattern(10));
    std::string specs = dir / "a.txt";
    auto result =
        std::async(std::launch::async, [&] { return XferSendYModem(port, specs.c_str(), XFY_NODIRS, 0, &ctl); });
    for (int i = 0; i < 12; ++i)
        peer.write('G');
    EXPECT_EQ(result.get(), 1);
    Bytes rest = peer.drain(200);
    EXPECT_TRUE(std::find(rest.begin(), rest.end(), SOH) == rest.end()) << "no block was sent";
    EXPECT_TRUE(log.has(XFMSG_SENDER_TIMEOUT));
    EXPECT_EQ(log.last(), XFMSG_FAILED);
}

TEST_F(YModemTest, ReceiverCutsTheFillToTheAnnouncedSizeAndDatesTheFile)
{
    auto result = receive(false, dir.path());
    ASSERT_EQ(peer.readByte(), 'C');
    peer.write(headerBlock("report.txt", "2900 13727410000"));
    ASSERT_EQ(peer.readByte(), ACK);
    ASSERT_EQ(peer.readByte(), 'C');
    Bytes data = pattern(2900);
    Bytes padded = data;
    padded.resize(3072, 0x1A);
    for (int n = 0; n < 3; ++n) {
        peer.write(
            block(static_cast<uint8_t>(n + 1), Bytes(padded.begin() + n * 1024, padded.begin() + (n + 1) * 1024)));
        ASSERT_EQ(peer.readByte(), ACK);
    }
    peer.write(EOT);
    ASSERT_EQ(peer.readByte(), ACK);
    ASSERT_EQ(peer.readByte(), 'C');
    peer.write(block(0, Bytes(128, 0)));
    EXPECT_EQ(peer.readByte(), ACK);
    EXPECT_EQ(result.get(), 0);
    EXPECT_EQ(readFile(dir / "report.txt"), data);
    struct stat st { };
    ASSERT_EQ(stat((dir / "report.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1600000000);
    EXPECT_TRUE(log.has(XFMSG_RX_FILE_INFO));
    EXPECT_FALSE(log.has(XFMSG_SUCCESS)) << "the receiver sends no closing message";
}

TEST_F(YModemTest, ReceiverKeepsBlanksInNamesAndReadsTheInfoAfterTheZeroByte)
{
    // The name runs to its zero byte, blanks included; the size after it cuts the fill, and
    // without a size the fill stays.
    struct Case {
        const char* name;
        const char* info; // nullptr: nothing after the name's zero byte
        size_t kept;
    } cases[] = {{"odd blank.txt", nullptr, 128}, {"name with spaces.txt", "100 0", 100}, {" lead and trail ", "5", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = receive(false, dir.path());
        ASSERT_EQ(peer.readByte(), 'C');
        Bytes data(128, 0);
        std::string text = c.name;
        std::copy(text.begin(), text.end(), data.begin());
        if (c.info != nullptr)
            std::copy(c.info, c.info + std::strlen(c.info), data.begin() + static_cast<long>(text.size()) + 1);
        peer.write(block(0, data));
        ASSERT_EQ(peer.readByte(), ACK);
        ASSERT_EQ(peer.readByte(), 'C');
        Bytes content = pattern(100);
        content.resize(128, 0x1A);
        peer.write(block(1, content));
        ASSERT_EQ(peer.readByte(), ACK);
        peer.write(EOT);
        ASSERT_EQ(peer.readByte(), ACK);
        ASSERT_EQ(peer.readByte(), 'C');
        peer.write(block(0, Bytes(128, 0)));
        EXPECT_EQ(peer.readByte(), ACK);
        EXPECT_EQ(result.get(), 0);
        content.resize(c.kept);
        EXPECT_EQ(readFile(dir / c.name), content);
    }
}

TEST_F(YModemTest, StrayHeaderAmongDataCancelsAndKeepsWhatWasWritten)
{
    auto result = receive(false, dir.path());
    ASSERT_EQ(peer.readByte(), 'C');
    Bytes header = headerBlock("twice.bin", "5 0");
    peer.write(header);
    ASSERT_EQ(peer.readByte(), ACK);
    ASSERT_EQ(peer.readByte(), 'C');
    Bytes content = pattern(128, 3);
    peer.write(block(1, content));
    ASSERT_EQ(peer.readByte(), ACK);
    peer.write(header); // out of sequence once data blocks have come
    Bytes answer = peer.drain(300);
    EXPECT_EQ(result.get(), 1);
    ASSERT_GE(answer.size(), 8u);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 8), Bytes(8, CAN));
    EXPECT_EQ(readFile(dir / "twice.bin"), Bytes(content.begin(), content.begin() + 5))
        << "the data already written survive, cut to the announced size";
}

TEST_F(YModemTest, HeaderRepeatedBeforeTheFirstDataBlockIsAnsweredAgain)
{
    auto result = receive(false, dir.path());
    ASSERT_EQ(peer.readByte(), 'C');
    Bytes header = headerBlock("once.bin", "128 0");
    peer.write(header);
    ASSERT_EQ(peer.readByte(), ACK);
    ASSERT_EQ(peer.readByte(), 'C');
    peer.write(header);
    EXPECT_EQ(peer.readByte(), ACK);
    EXPECT_TRUE(peer.expectByte('C'));
    Bytes content = pattern(128, 4);
    peer.drain(100);
    peer.write(block(1, content));
    ASSERT_EQ(peer.readByte(), ACK);
    peer.write(EOT);
    ASSERT_EQ(peer.readByte(), ACK);
    ASSERT_TRUE(peer.expectByte('C'));
    peer.write(block(0, Bytes(128, 0)));
    EXPECT_EQ(peer.readByte(), ACK);
    EXPECT_EQ(result.get(), 0);
    EXPECT_EQ(readFile(dir / "once.bin"), content);
    EXPECT_EQ(std::count(log.messages.begin(), log.messages.end(), XFMSG_RX_FILE_INFO), 1);
}

TEST_F(YModemTest, ReceiverTakesBlockNumberZeroAfter65536BlocksAsData)
{
    // Regression: a 16-bit block count came back to 0 on the 65536th data block of a file
    // (64 MiB in 1K blocks) and took that block for a new header.
    constexpr uint32_t kBlocks = 65536 + 2;
    auto result = receive(false, dir.path());
    ASSERT_EQ(peer.readByte(), 'C');
    peer.write(headerBlock("big.bin", std::to_string(kBlocks * 128) + " 0"));
    ASSERT_EQ(peer.readByte(), ACK);
    ASSERT_EQ(peer.readByte(), 'C');
    Bytes data(128);
    for (uint32_t n = 1; n <= kBlocks; ++n) {
        std::fill(data.begin(), data.end(), static_cast<uint8_t>(n >> 8));
        peer.write(block(static_cast<uint8_t>(n), data));
        ASSERT_EQ(peer.readByte(), ACK) << "block " << n;
    }
    peer.write(EOT);
    ASSERT_EQ(peer.readByte(), ACK);
    ASSERT_EQ(peer.readByte(), 'C');
    peer.write(block(0, Bytes(128, 0)));
    EXPECT_EQ(peer.readByte(), ACK);
    EXPECT_EQ(result.get(), 0);
    EXPECT_EQ(fs::file_size(dir / "big.bin"), kBlocks * 128u);
    Bytes tail = readFile(dir / "big.bin");
    EXPECT_EQ(tail[65536u * 128 - 1], static_cast<uint8_t>(65536 >> 8));
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no file named after a data block";
}

TEST_F(YModemTest, GModeNeverAcknowledgesBlocksAndCancelsAtTheFirstBadOne)
{
    auto result = receive(true, dir.path());
    ASSERT_EQ(peer.readByte(), 'G');
    peer.write(headerBlock("g.bin", "2048 0"));
    ASSERT_EQ(peer.readByte(), 'G') << "no ACK for the header, only the data request";
    peer.write(block(1, pattern(1024, 1)));
    Bytes bad = block(2, pattern(1024, 2));
    bad[100] ^= 1;
    peer.write(bad);
    Bytes answer = peer.drain(400);
    EXPECT_EQ(result.get(), 1);
    ASSERT_GE(answer.size(), 8u);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 8), Bytes(8, CAN)) << "no ACK before";
    EXPECT_TRUE(log.has(XFMSG_BAD_CHECK));
    EXPECT_EQ(readFile(dir / "g.bin"), pattern(1024, 1)) << "what arrived intact stays";
}

TEST_F(YModemTest, GModeAnswersEotWithAck)
{
    auto result = receive(true, dir.path());
    ASSERT_EQ(peer.readByte(), 'G');
    peer.write(headerBlock("g.bin", "1024 0"));
    ASSERT_EQ(peer.readByte(), 'G');
    peer.write(block(1, pattern(1024, 1)));
    peer.write(EOT);
    EXPECT_EQ(peer.readByte(), ACK);
    EXPECT_EQ(peer.readByte(), 'G');
    peer.write(block(0, Bytes(128, 0)));
    EXPECT_EQ(result.get(), 0);
    EXPECT_TRUE(peer.drain(200).empty()) << "no ACK for the closing header in G mode";
    EXPECT_EQ(readFile(dir / "g.bin"), pattern(1024, 1));
}

TEST_F(YModemTest, MissingClosingHeaderAfterACompleteFileIsSuccess)
{
    // The sender's closing header can be lost as it exits (lrzsz flushes the line then): once
    // a file is complete, a line that goes away or stays silent ends the batch well.
    // In G mode the header can also break off after its first byte.
    enum class End { HangUp, Silence, CutHeader };
    for (bool g : {true, false}) {
        for (End end : {End::HangUp, End::Silence, End::CutHeader}) {
            if (end == End::CutHeader && !g)
                continue;
            SCOPED_TRACE(std::string(g ? "G " : "C ") + std::to_string(static_cast<int>(end)));
            PtyPeer own;
            CommPort* ownPort = CommOpen2(own.portName().c_str());
            ASSERT_NE(ownPort, nullptr);
            StatusLog ownLog;
            XferControl ownCtl = control(ownLog);
            std::string into = dir.path();
            auto result =
                std::async(std::launch::async, [&] { return XferReceiveYModem(ownPort, 0, g, into.c_str(), &ownCtl); });
            const uint8_t request = g ? 'G' : 'C';
            ASSERT_EQ(own.readByte(), request);
            own.write(headerBlock("last.bin", "1000 0"));
            if (!g) {
                ASSERT_EQ(own.readByte(), ACK);
            }
            ASSERT_EQ(own.readByte(), request);
            Bytes data = pattern(1000, 4);
            data.resize(1024, 0x1A);
            own.write(block(1, data));
            if (!g) {
                ASSERT_EQ(own.readByte(), ACK);
            }
            own.write(EOT);
            ASSERT_EQ(own.readByte(), ACK);
            ASSERT_EQ(own.readByte(), request);
            if (end == End::HangUp)
                own.hangUp();
            if (end == End::CutHeader)
                own.write(Bytes{SOH, 0, 0xFF, 0, 0});
            EXPECT_EQ(result.get(), 0);
            data.resize(1000);
            EXPECT_EQ(readFile(dir / "last.bin"), data);
            std::string texts;
            for (const std::string& t : ownLog.texts)
                texts += t + "\n";
            EXPECT_FALSE(ownLog.has(XFMSG_TOO_MANY_RETRIES)) << texts;
            EXPECT_TRUE(ownLog.has(XFMSG_RX_FILE_DONE));
            CommClose(ownPort);
        }
    }
}

TEST_F(YModemTest, AnAnnouncedSizeReservesNoDisk)
{
    // 2 GiB announced, 100 bytes sent: the file keeps the 128 bytes of its block (no size
    // cut, as the sender never reached it) and no more than a little room on the disk.
    auto result = receive(false, dir.path());
    ASSERT_EQ(peer.readByte(), 'C');
    peer.write(headerBlock("claim.bin", "2147483648 0"));
    ASSERT_EQ(peer.readByte(), ACK);
    ASSERT_EQ(peer.readByte(), 'C');
    Bytes data = pattern(100, 6);
    data.resize(128, 0x1A);
    peer.write(block(1, data));
    ASSERT_EQ(peer.readByte(), ACK);
    peer.write(EOT);
    ASSERT_EQ(peer.readByte(), ACK);
    ASSERT_EQ(peer.readByte(), 'C');
    peer.write(block(0, Bytes(128, 0)));
    EXPECT_EQ(peer.readByte(), ACK);
    EXPECT_EQ(result.get(), 0);
    struct stat st { };
    ASSERT_EQ(stat((dir / "claim.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 128);
    EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, 1u << 20) << "allocated after the transfer";
}

TEST_F(YModemTest, ALineThatGoesAwaySaysSo)
{
    // Mid-file on the receiving side, and while the sender waits for its first request.
    {
        auto result = receive(false, dir.path());
        ASSERT_EQ(peer.readByte(), 'C');
        peer.write(headerBlock("cut.bin", "5000 0"));
        ASSERT_EQ(peer.readByte(), ACK);
        ASSERT_EQ(peer.readByte(), 'C');
        peer.write(block(1, pattern(1024, 1)));
        ASSERT_EQ(peer.readByte(), ACK);
        peer.hangUp();
        EXPECT_EQ(result.get(), 1);
        EXPECT_TRUE(log.has(XFMSG_LINE_GONE));
        EXPECT_FALSE(log.has(XFMSG_TOO_MANY_RETRIES));
    }
}

struct HostileName {
    const char* label;
    std::string name;
    std::string expected; // file inside the receive directory
};

class YModemHostileTest : public YModemTest, public ::testing::WithParamInterface<HostileName> { };

TEST_P(YModemHostileTest, NothingIsWrittenOutsideTheReceiveDirectory)
{
    const HostileName& c = GetParam();
    fs::create_directory(dir / "in");
    auto result = receive(false, dir / "in");
    ASSERT_EQ(peer.readByte(), 'C');
    Bytes content = pattern(1024, 5);
    // A name too long for a 128-byte header comes in a 1024-byte one.
    peer.write(headerBlock(c.name, "99999999999 0", c.name.size() > 100 ? 1024 : 128));
    ASSERT_EQ(peer.readByte(), ACK);
    ASSERT_EQ(peer.readByte(), 'C');
    peer.write(block(1, content));
    ASSERT_EQ(peer.readByte(), ACK);
    peer.write(EOT);
    ASSERT_EQ(peer.readByte(), ACK);
    ASSERT_EQ(peer.readByte(), 'C');
    peer.write(block(0, Bytes(128, 0)));
    EXPECT_EQ(peer.readByte(), ACK);
    EXPECT_EQ(result.get(), 0);
    std::vector<std::string> inside;
    for (const auto& e : fs::directory_iterator(dir / "in"))
        inside.push_back(e.path().filename().string());
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0], c.expected);
    EXPECT_EQ(readFile(dir / "in" + "/" + c.expected), content)
        << "a huge announced size neither grows nor cuts the file";
    size_t entries = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2u) << "only the directory and the one file";
}

INSTANTIATE_TEST_SUITE_P(Names, YModemHostileTest,
                         ::testing::Values(HostileName{"dotdot", "../../escape.txt", "escape.txt"},
                                           HostileName{"absolute", "/tmp/absolute.txt", "absolute.txt"},
                                           HostileName{"drive", "C:\\windows\\drive.txt", "drive.txt"},
                                           HostileName{"parent", "..", "transfer.fil"},
                                           HostileName{"control", "ctl\x01\x1b[31m.txt", "ctl!![31m.txt"},
                                           HostileName{"long", std::string(300, 'L') + ".txt", "LLLLLLLL.txt"}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
