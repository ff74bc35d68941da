// ZModem headers: the three forms on the line, their check values, and a reader that works a
// byte at a time.
//
// Reader states:
//   Scan       looking for '*' (one-second reads): 5 CAN in a row give a ZCAN header, more
//              than 20 other bytes or a time-out give none
//   AfterPad   after '*': an optional second '*', then ZDLE
//   Format     after ZDLE: 'A' binary/CRC-16, 'B' hex, 'C' or 'D' binary/CRC-32; else none
//   Binary     type, four data bytes and the check value, ZDLE-escaped
//   Hex        the same as 14 lower-case hex digits
//   HexTrailer CR, LF and XON after a hex header, dropped (any other byte is left unread)
//   Done       outcome() says what was found
// While the header bytes are read a time-out counts 1 and a ZDLE CAN 2; 5 in all give ZCAN.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "xfer/zframe_decode.h"
#include "xfer/zframe_defs.h"
#include "xfer/zframe_escape.h"

namespace kxcomio::zm {

// The bytes of one encoded header (the longest, binary CRC-32 fully escaped, is 21 bytes).
struct ZHeaderBytes {
    std::array<uint8_t, 32> bytes{};
    size_t size = 0;
    std::span<const uint8_t> span() const { return {bytes.data(), size}; }
};

uint16_t headerCrc16(const ZHeader& h);
uint32_t headerCrc32(const ZHeader& h); // as sent: the register inverted
// 0 when the check value stored in h matches its type and data.
int checkHeader(const ZHeader& h, bool crc32);

// Hex form: "**" ZDLE 'B', type, data, CRC-16 as lower-case hex, CR LF, XON unless ZACK/ZFIN.
ZHeaderBytes encodeHexHeader(const ZHeader& h);
// Binary forms: '*' ZDLE 'A' (CRC-16, high byte first) or 'C' (CRC-32, low byte first); the
// escaper carries the escape-all setting and the memory of the last byte sent.
ZHeaderBytes encodeBinaryHeader16(const ZHeader& h, ZEscaper& esc);
ZHeaderBytes encodeBinaryHeader32(const ZHeader& h, ZEscaper& esc);

class ZHeaderReader {
public:
    enum class Outcome { Pending, Header, NoHeader };
    static constexpr uint32_t kScanTimeoutMs = 1000;
    static constexpr uint32_t kTrailerTimeoutMs = 100;
    static constexpr int kScanGarbageLimit = 20;

    // scan: look for the lead-in first; else the caller has already read the '*'.
    void reset(bool scan, bool escapeAll, uint32_t linkTimeoutMs);

    // Feeds bytes until the header is complete; returns how many were taken.
    size_t feed(std::span<const uint8_t> in);
    // Reports that nothing came for elapsedMs (the time asked for by nextTimeoutMs()).
    void timeout(uint32_t elapsedMs);
    // How long the caller should wait for the next byte.
    uint32_t nextTimeoutMs() const;

    bool done() const { return state_ == State::Done; }
    Outcome outcome() const { return outcome_; }
    const ZHeader& header() const { return header_; }
    bool crc32() const { return crc32_; }

private:
    enum class State { Scan, AfterPad, Format, Binary, Hex, HexTrailer, Done };

    // One handler per state; each returns false when the byte is to be left unread.
    bool onScan(uint8_t b);
    bool onAfterPad(uint8_t b);
    bool onFormat(uint8_t b);
    bool onBinary(uint8_t b);
    bool onHex(uint8_t b);
    bool onHexTrailer(uint8_t b);

    void storeByte(uint8_t b);
    void addTrouble(int weight);
    void finish(Outcome o);
    void finishCancel();

    State state_ = State::Done;
    Outcome outcome_ = Outcome::Pending;
    bool scan_ = true;
    bool escapeAll_ = false;
    uint32_t linkTimeoutMs_ = 4000;
    int garbage_ = 0;
    int cans_ = 0;
    int trouble_ = 0;
    int trailer_ = 0;
    ZDecoder decoder_;
    ZHeader header_;
    bool crc32_ = false;
    std::array<uint8_t, 9> raw_{};
    size_t rawCount_ = 0;
    size_t rawWanted_ = 0;
    int nibbles_ = 0;
    uint8_t hexByte_ = 0;
};

} // namespace kxcomio::zm
