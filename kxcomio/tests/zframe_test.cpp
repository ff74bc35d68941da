// The ZModem frame layer on its own: escaping, the three header forms, data subpackets, and
// the byte-at-a-time readers fed with whole, split and damaged input.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "xfer/zframe_decode.h"
#include "xfer/zframe_defs.h"
#include "xfer/zframe_escape.h"
#include "xfer/zframe_header.h"
#include "xfer/zframe_scan.h"
#include "xfer/zframe_subpacket.h"

using namespace kxcomio::zm;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes escaped(const Bytes& in, bool escapeAll)
{
    ZEscaper esc(escapeAll);
    Bytes out(2 * in.size() + 1);
    out.resize(esc.escape(in, out.data()));
    return out;
}

Bytes encodeSubpacket(const Bytes& data, uint8_t end, bool crc32, bool escapeAll)
{
    ZEscaper esc(escapeAll);
    Bytes out(2 * data.size() + 1);
    out.resize(escapeSubpacketBody(data, esc, out.data()));
    auto trailer = encodeSubpacketTrailer(end, subpacketCheck(data, end, crc32), crc32, esc);
    out.insert(out.end(), trailer.span().begin(), trailer.span().end());
    return out;
}

// Feeds input in pieces of the given size (0: all at once); returns bytes consumed.
template <class Reader>
size_t feedInPieces(Reader& r, const Bytes& in, size_t piece)
{
    size_t used = 0;
    if (piece == 0)
        piece = in.size() ? in.size() : 1;
    while (used < in.size() && !r.done()) {
        size_t n = std::min(piece, in.size() - used);
        size_t took = r.feed({in.data() + used, n});
        used += took;
        if (took < n)
            break;
    }
    return used;
}

struct SubpacketRead {
    int status = -1;
    Bytes data;
    uint8_t end = 0;
    size_t used = 0;
};

SubpacketRead readSubpacket(const Bytes& wire, bool crc32, bool escapeAll, size_t piece = 0)
{
    std::vector<uint8_t> buf(kMaxSubpacket);
    ZSubpacketReader r;
    r.reset(buf.data(), crc32, escapeAll, 4000);
    SubpacketRead out;
    out.used = feedInPieces(r, wire, piece);
    if (!r.done())
        r.timeout(r.nextTimeoutMs());
    out.status = r.status();
    out.data.assign(buf.begin(), buf.begin() + r.count());
    out.end = r.frameEnd();
    return out;
}

Bytes asBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

} // namespace

TEST(ZFrameEscape, ControlCharacterRules)
{
    struct Case {
        Bytes in;
        bool escapeAll;
        Bytes out;
    } cases[] = {
        {{0x40, 0x0D}, false, {0x40, kZDle, 0x4D}},
        {{0xC0, 0x0D}, false, {0xC0, kZDle, 0x4D}},
        {{0x40, 0x8D}, false, {0x40, kZDle, 0xCD}},
        {{0x41, 0x0D}, false, {0x41, 0x0D}},
        {{0x41, 0x0D}, true, {0x41, kZDle, 0x4D}},
        {{0x91}, false, {kZDle, 0xD1}},
        {{0x9D}, false, {0x9D}},
        {{0x9D}, true, {kZDle, 0xDD}},
        {{0x10, 0x11, 0x13, 0x18}, false, {kZDle, 0x50, kZDle, 0x51, kZDle, 0x53, kZDle, 0x58}},
        {{0x90, 0x93, 0x98}, false, {kZDle, 0xD0, kZDle, 0xD3, kZDle, 0xD8}},
        {{0x00, 0x1F, 0x7F, 0xFF}, false, {0x00, 0x1F, 0x7F, 0xFF}},
        {{0x00, 0x1F, 0x80}, true, {kZDle, 0x40, kZDle, 0x5F, kZDle, 0xC0}},
        {{0x20, 0x7E, 0xA0}, true, {0x20, 0x7E, 0xA0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in) + (c.escapeAll ? " escape-all" : ""));
        EXPECT_EQ(escaped(c.in, c.escapeAll), c.out);
    }
}

TEST(ZFrameEscape, CarriageReturnRuleLooksAtTheByteSentLast)
{
    // '@' escaped as a control character under escape-all is not '@' on the line.
    ZEscaper esc(false);
    Bytes out(8);
    size_t n = esc.escape(Bytes{0x18, 0x0D}, out.data()); // ZDLE X then CR: last sent 'X'
    out.resize(n);
    EXPECT_EQ(out, (Bytes{kZDle, 0x58, 0x0D}));
}

// Data rich in what the rules are about: every byte the escaper or the decoder looks at,
// '@' and 0xC0 before CR, long plain runs and runs of specials, at random lengths.
Bytes awkwardData(std::mt19937& rng, size_t size)
{
    static const uint8_t kSpecials[] = {0x10, 0x11, 0x13, 0x18, 0x0D, 0x90, 0x91, 0x93, 0x98,
                                        0x8D, 0x40, 0xC0, 0x00, 0x1F, 0x7F, 0xFF, 0x80, 0x9F};
    Bytes out(size);
    for (size_t i = 0; i < size;) {
        const size_t run = std::min<size_t>(size - i, rng() % 40);
        const bool special = rng() % 3 == 0;
        for (size_t k = 0; k < run; ++k, ++i)
            out[i] = special ? kSpecials[rng() % std::size(kSpecials)] : uint8_t(rng());
        if (run == 0)
            out[i++] = rng() % 2 ? 0x40 : 0xC0;
    }
    return out;
}

// One byte at a time through escapeByte: what the run-copying escape must produce.
Bytes escapedByteByByte(const Bytes& in, bool escapeAll, uint8_t lastSent)
{
    ZEscaper esc(escapeAll);
    esc.setLastSent(lastSent);
    Bytes out(2 * in.size() + 1);
    size_t n = 0;
    for (uint8_t b : in)
        n += esc.escapeByte(b, &out[n]);
    out.resize(n);
    return out;
}

TEST(ZFrameEscape, RunCopyingEqualsByteByByteInEveryMode)
{
    std::mt19937 rng(3);
    for (int trial = 0; trial < 400; ++trial) {
        const bool escapeAll = trial % 2;
        const uint8_t lastSent = trial % 3 == 0 ? 0x40 : uint8_t(rng());
        const Bytes in = awkwardData(rng, rng() % 3000);
        ZEscaper esc(escapeAll);
        esc.setLastSent(lastSent);
        Bytes out(2 * in.size() + 1);
        out.resize(esc.escape(in, out.data()));
        const Bytes want = escapedByteByByte(in, escapeAll, lastSent);
        SCOPED_TRACE("trial " + std::to_string(trial));
        ASSERT_EQ(out, want);
        if (!want.empty()) {
            EXPECT_EQ(esc.lastSent(), want.back());
        }
    }
}

// The scans may skip a byte only if the rules leave it unchanged on the way out and let it
// stand for itself on the way in, whatever came before it.
TEST(ZFrameScan, BytesOutsideTheSetsPassUnchangedBothWays)
{
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        for (int last = 0; last < 256; ++last) {
            if (!inScanSet(uint8_t(b), ZScanSet::Escaped)) {
                ASSERT_EQ(escapedByteByByte({uint8_t(b)}, false, uint8_t(last)), Bytes{uint8_t(b)});
            }
            if (!inScanSet(uint8_t(b), ZScanSet::Control)) {
                ASSERT_EQ(escapedByteByByte({uint8_t(b)}, true, uint8_t(last)), Bytes{uint8_t(b)});
            }
        }
        for (bool escapeAll : {false, true}) {
            const ZScanSet set = escapeAll ? ZScanSet::Control : ZScanSet::Special;
            if (inScanSet(uint8_t(b), set))
                continue;
            ZDecoder d;
            d.reset(escapeAll);
            ASSERT_EQ(d.feed(uint8_t(b)), ZChar::Data);
            EXPECT_EQ(d.value(), b);
        }
    }
}

TEST(ZFrameScan, VectorScanEqualsTheTableAtAnyLengthAndAlignment)
{
    std::mt19937 rng(5);
    Bytes pool(5000);
    for (int trial = 0; trial < 3000; ++trial) {
        // Mostly plain bytes, so that long runs (many 16-byte steps) and the tail both occur.
        for (auto& b : pool)
            b = rng() % 64 == 0 ? uint8_t(rng() % 0x20) : uint8_t(0x20 + rng() % 0xE0);
        const size_t offset = rng() % 16;
        const size_t length = rng() % (pool.size() - offset);
        const std::span<const uint8_t> bytes(pool.data() + offset, length);
        for (ZScanSet set : {ZScanSet::Escaped, ZScanSet::Special, ZScanSet::Control}) {
            SCOPED_TRACE("trial " + std::to_string(trial) + " set " + std::to_string(int(set)));
            ASSERT_EQ(plainRunLength(bytes, set), plainRunLengthByTable(bytes, set));
        }
    }
}

TEST(ZFrameHeader, KnownHexHeaders)
{
    // ZRQINIT with zero data as every ZModem sender puts it on the line.
    auto h = encodeHexHeader(ZHeader::withPosition(ZRQINIT, 0));
    EXPECT_EQ(Bytes(h.span().begin(), h.span().end()),
              asBytes(std::string("**\x18"
                                  "B00000000000000\r\n\x11")));
    auto ack = encodeHexHeader(ZHeader::withPosition(ZACK, 0));
    EXPECT_EQ(ack.span().back(), '\n') << "no XON after ZACK";
    auto fin = encodeHexHeader(ZHeader::withPosition(ZFIN, 0));
    EXPECT_EQ(fin.span().back(), '\n') << "no XON after ZFIN";
}

TEST(ZFrameHeader, EveryFormRoundTripsInAnySplit)
{
    std::mt19937 rng(7);
    for (int form = 0; form < 3; ++form) {
        for (int trial = 0; trial < 200; ++trial) {
            ZHeader h;
            h.type = uint8_t(rng() % 20);
            for (auto& d : h.data)
                d = uint8_t(rng());
            bool escapeAll = trial % 2;
            ZEscaper esc(escapeAll);
            ZHeaderBytes wire = form == 0 ? encodeHexHeader(h)
                : form == 1               ? encodeBinaryHeader16(h, esc)
                                          : encodeBinaryHeader32(h, esc);
            Bytes in(wire.span().begin(), wire.span().end());
            in.insert(in.begin(), {'x', 'y', 0x11});
            in.push_back('Z'); // the byte after the header stays unread
            ZHeaderReader r;
            r.reset(true, escapeAll, 4000);
            size_t used = feedInPieces(r, in, 1 + trial % 5);
            SCOPED_TRACE("form " + std::to_string(form) + " trial " + std::to_string(trial));
            ASSERT_TRUE(r.done());
            ASSERT_EQ(r.outcome(), ZHeaderReader::Outcome::Header);
            EXPECT_EQ(r.header().type, h.type);
            EXPECT_EQ(r.header().data, h.data);
            EXPECT_EQ(r.crc32(), form == 2);
            EXPECT_EQ(checkHeader(r.header(), r.crc32()), 0);
            EXPECT_EQ(used, in.size() - 1);
        }
    }
}

TEST(ZFrameHeader, NoiseBeforeTheLeadIn)
{
    auto wire = encodeHexHeader(ZHeader::withPosition(ZRINIT, 0));
    for (int noise : {20, 21}) {
        Bytes in(noise, 'n');
        in.insert(in.end(), wire.span().begin(), wire.span().end());
        ZHeaderReader r;
        r.reset(true, false, 4000);
        r.feed(in);
        SCOPED_TRACE(noise);
        ASSERT_TRUE(r.done());
        EXPECT_EQ(r.outcome(), noise == 20 ? ZHeaderReader::Outcome::Header : ZHeaderReader::Outcome::NoHeader);
    }
}

TEST(ZFrameHeader, RefusedAndDamagedHeaders)
{
    struct Case {
        std::string name;
        Bytes in;
        ZHeaderReader::Outcome outcome;
        uint8_t type;
    } cases[] = {
        {"upper-case hex",
         asBytes("**\x18"
                 "B0900000A00FFFF\r\n"),
         ZHeaderReader::Outcome::NoHeader, 0},
        {"lower-case format letter",
         asBytes("**\x18"
                 "b00000000000000"),
         ZHeaderReader::Outcome::NoHeader, 0},
        {"five CANs", Bytes(5, kCan), ZHeaderReader::Outcome::Header, ZCAN},
        {"four CANs then noise", Bytes{kCan, kCan, kCan, kCan, 'x', kCan}, ZHeaderReader::Outcome::Pending, 0},
        {"frame end inside binary header", Bytes{'*', kZDle, 'A', 1, kZDle, 'h'}, ZHeaderReader::Outcome::NoHeader, 0},
        {"ZDLE CAN pairs inside a header", Bytes{'*', kZDle, 'C', kZDle, kCan, kZDle, kCan, kZDle, kCan},
         ZHeaderReader::Outcome::Header, ZCAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZHeaderReader r;
        r.reset(true, false, 4000);
        r.feed(c.in);
        EXPECT_EQ(r.outcome(), c.outcome);
        if (c.outcome == ZHeaderReader::Outcome::Header) {
            EXPECT_EQ(r.header().type, c.type);
        }
    }
}

TEST(ZFrameHeader, BadCheckValueIsReadButFailsTheCheck)
{
    ZEscaper esc;
    auto wire = encodeBinaryHeader32(ZHeader::withPosition(ZRPOS, 123456), esc);
    Bytes in(wire.span().begin(), wire.span().end());
    in[5] ^= 0x01; // a data byte (not escaped for this position)
    ZHeaderReader r;
    r.reset(true, false, 4000);
    r.feed(in);
    ASSERT_EQ(r.outcome(), ZHeaderReader::Outcome::Header);
    EXPECT_NE(checkHeader(r.header(), true), 0);
}

TEST(ZFrameHeader, TimeOuts)
{
    {
        ZHeaderReader r;
        r.reset(true, false, 4000);
        EXPECT_EQ(r.nextTimeoutMs(), 1000u);
        r.timeout(1000);
        EXPECT_EQ(r.outcome(), ZHeaderReader::Outcome::NoHeader);
    }
    {
        // Inside the header five time-outs give a ZCAN header.
        ZHeaderReader r;
        r.reset(true, false, 4000);
        r.feed(Bytes{'*', kZDle, 'A', 9});
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(r.nextTimeoutMs(), 4000u);
            r.timeout(4000);
            EXPECT_FALSE(r.done());
        }
        r.timeout(4000);
        ASSERT_EQ(r.outcome(), ZHeaderReader::Outcome::Header);
        EXPECT_EQ(r.header().type, ZCAN);
    }
    {
        // A hex header whose CR LF never come is still a header.
        ZHeaderReader r;
        r.reset(true, false, 4000);
        r.feed(asBytes("**\x18"
                       "B01000000239ef4"));
        EXPECT_FALSE(r.done());
        r.timeout(r.nextTimeoutMs());
        EXPECT_EQ(r.outcome(), ZHeaderReader::Outcome::Header);
    }
}

TEST(ZFrameHeader, ReadingAfterAnAlreadyReadPad)
{
    auto wire = encodeHexHeader(ZHeader::withFlags(ZRINIT, 0x23));
    Bytes in(wire.span().begin() + 1, wire.span().end());
    ZHeaderReader r;
    r.reset(false, false, 4000);
    r.feed(in);
    ASSERT_EQ(r.outcome(), ZHeaderReader::Outcome::Header);
    EXPECT_EQ(r.header().data[ZF0], 0x23);
}

TEST(ZFrameSubpacket, RoundTripsEveryByteInAnySplit)
{
    std::mt19937 rng(11);
    for (int trial = 0; trial < 64; ++trial) {
        bool crc32 = trial & 1, escapeAll = trial & 2;
        uint8_t end = uint8_t(ZCRCE + (trial >> 2) % 4);
        Bytes data(trial == 0 ? 0 : rng() % 3000);
        for (auto& b : data)
            b = uint8_t(rng());
        if (trial == 1) {
            data.clear();
            for (int b = 0; b < 256; ++b)
                data.push_back(uint8_t(b));
        }
        Bytes wire = encodeSubpacket(data, end, crc32, escapeAll);
        wire.push_back('*');
        SCOPED_TRACE(trial);
        auto got = readSubpacket(wire, crc32, escapeAll, 1 + trial % 7);
        EXPECT_EQ(got.status, kZDataGood);
        EXPECT_EQ(got.data, data);
        EXPECT_EQ(got.end, end);
        EXPECT_EQ(got.used, wire.size() - 1) << "only the subpacket (and an XON) is consumed";
    }
}

TEST(ZFrameSubpacket, AwkwardDataRoundTripsInEveryModeAndSplit)
{
    std::mt19937 rng(13);
    for (int trial = 0; trial < 400; ++trial) {
        const bool crc32 = trial & 1, escapeAll = trial & 2;
        const uint8_t end = uint8_t(ZCRCE + rng() % 4);
        const Bytes data = awkwardData(rng, rng() % (kMaxSubpacket + 1));
        Bytes wire = encodeSubpacket(data, end, crc32, escapeAll);
        if (escapeAll) {
            // Line noise the sender never produces under escape-all: unescaped control bytes,
            // anywhere in the body (the ZDLE before the frame end included).
            ZEscaper esc(true);
            Bytes body(2 * data.size() + 1);
            const size_t bodySize = escapeSubpacketBody(data, esc, body.data());
            for (int k = 0; k < 5; ++k)
                wire.insert(wire.begin() + long(rng() % bodySize), uint8_t(0x01 + k));
        }
        wire.push_back('*');
        const size_t piece = rng() % 3 == 0 ? 0 : 1 + rng() % 700;
        SCOPED_TRACE("trial " + std::to_string(trial) + " piece " + std::to_string(piece));
        auto got = readSubpacket(wire, crc32, escapeAll, piece);
        ASSERT_EQ(got.status, kZDataGood);
        ASSERT_EQ(got.data, data);
        EXPECT_EQ(got.end, end);
        EXPECT_EQ(got.used, wire.size() - 1);
    }
}

TEST(ZFrameSubpacket, SizeLimit)
{
    for (size_t n : {size_t(8192), size_t(8193)}) {
        Bytes data(n, 'a');
        auto got = readSubpacket(encodeSubpacket(data, ZCRCG, true, false), true, false);
        SCOPED_TRACE(n);
        EXPECT_EQ(got.status, n == 8192 ? kZDataGood : kZDataTooLong);
    }
}

TEST(ZFrameSubpacket, EscapesAndErrors)
{
    struct Case {
        std::string name;
        Bytes wire;
        int status;
        Bytes data;
    } cases[] = {
        {"ZDLE l is 0x7F, ZDLE m is 0xFF", {'a', kZDle, 'l', kZDle, 'm'}, -1, {'a', 0x7F, 0xFF}},
        {"ZDLE blank is a bad escape", {'a', kZDle, 0x20}, kZDataTimeout, {'a'}},
        {"XON and XOFF are dropped", {'a', 0x11, 0x93, kZDle, 0x11, 'J'}, -1, {'a', 0x0A}},
        {"three ZDLE CAN pairs cancel", {'a', kZDle, kCan, kZDle, kCan, kZDle, kCan}, kZDataCancel, {'a'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes wire = c.wire;
        ZEscaper esc;
        Bytes body(c.data);
        if (c.status < 0) { // complete it into a good subpacket
            wire.push_back(kZDle);
            auto t = encodeSubpacketTrailer(ZCRCE, subpacketCheck(c.data, ZCRCE, false), false, esc);
            wire.insert(wire.end(), t.span().begin(), t.span().end());
        }
        auto got = readSubpacket(wire, false, false);
        EXPECT_EQ(got.status, c.status < 0 ? kZDataGood : c.status);
        EXPECT_EQ(got.data, c.data);
    }
}

TEST(ZFrameSubpacket, DamagedCheckValue)
{
    Bytes data(100, 'q');
    Bytes wire = encodeSubpacket(data, ZCRCW, true, false);
    wire[10] = 'r';
    EXPECT_EQ(readSubpacket(wire, true, false).status, kZDataBadCheck);
}

TEST(ZFrameSubpacket, EscapeAllDropsUnescapedControlCharacters)
{
    Bytes data = {'a', 0x01, 'b', 0x0D, 0x8D};
    Bytes wire = encodeSubpacket(data, ZCRCE, true, true);
    wire.insert(wire.begin() + 1, {0x00, 0x07, 0x85}); // line noise
    auto got = readSubpacket(wire, true, true);
    EXPECT_EQ(got.status, kZDataGood);
    EXPECT_EQ(got.data, data);
}

TEST(ZFrameSubpacket, TimeOuts)
{
    std::vector<uint8_t> buf(kMaxSubpacket);
    {
        ZSubpacketReader r;
        r.reset(buf.data(), false, false, 4000);
        r.feed(Bytes{'a', 'b'});
        r.timeout(4000);
        EXPECT_EQ(r.status(), kZDataTimeout);
    }
    {
        // After a ZDLE time-outs add up to 8000 ms before they end the read.
        ZSubpacketReader r;
        r.reset(buf.data(), false, false, 4000);
        r.feed(Bytes{'a', kZDle});
        r.timeout(4000);
        EXPECT_FALSE(r.done());
        r.timeout(4000);
        EXPECT_TRUE(r.done());
        EXPECT_EQ(r.status(), kZDataTimeout);
    }
    {
        // ZCRCW: the XON is waited for a millisecond only; another byte is left unread.
        ZSubpacketReader r;
        r.reset(buf.data(), false, false, 4000);
        Bytes wire = encodeSubpacket(Bytes{'x'}, ZCRCW, false, false);
        wire.pop_back();
        EXPECT_EQ(r.feed(wire), wire.size());
        EXPECT_FALSE(r.done());
        EXPECT_EQ(r.nextTimeoutMs(), 1u);
        EXPECT_EQ(r.feed(Bytes{'*'}), 0u);
        EXPECT_TRUE(r.done());
        EXPECT_EQ(r.status(), kZDataGood);
    }
}
