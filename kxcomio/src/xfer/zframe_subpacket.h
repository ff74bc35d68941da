// ZModem data subpackets: the escaped body and trailer on the sending side, and a reader that
// works a byte at a time (or a block at a time: plain bytes are copied in runs).
//
// Reader states:
//   Data   data bytes up to a ZDLE frame end (at most 8192 of them)
//   Check  two (CRC-16) or four (CRC-32) check bytes, escaped like data
//   Xon    after ZCRCW: an XON is taken if it is next (one-millisecond wait)
//   Done   status(), count() and frameEnd() tell the result
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "xfer/zframe_decode.h"
#include "xfer/zframe_escape.h"
#include "xfer/zframe_header.h"

namespace kxcomio::zm {

// Statuses of a subpacket read.
enum ZDataStatus : int {
    kZDataGood = 0,
    kZDataTimeout = 1,  // a read timed out, or a bad escape
    kZDataTooLong = 2,  // more than 8192 data bytes
    kZDataBadCheck = 4, // the check value does not match
    kZDataCancel = 5,   // ZDLE CAN pairs and time-outs after ZDLE exceeded the limit
};

// The check value a subpacket carries: CRC-16 of data and frame end, or the inverted CRC-32
// register over the same bytes.
uint32_t subpacketCheck(std::span<const uint8_t> data, uint8_t frameEnd, bool crc32);
// Escapes data into out and appends the ZDLE that introduces the frame end; out needs room
// for 2 * data.size() + 1 bytes. The escaper's memory of the last byte starts afresh.
size_t escapeSubpacketBody(std::span<const uint8_t> data, ZEscaper& esc, uint8_t* out);
// Frame end, escaped check value (CRC-16 high byte first, CRC-32 low byte first), XON after
// ZCRCW.
ZHeaderBytes encodeSubpacketTrailer(uint8_t frameEnd, uint32_t check, bool crc32, ZEscaper& esc);

class ZSubpacketReader {
public:
    static constexpr uint32_t kXonWaitMs = 1;

    // buffer receives the data; it must hold kMaxSubpacket bytes.
    void reset(uint8_t* buffer, bool crc32, bool escapeAll, uint32_t linkTimeoutMs);

    size_t feed(std::span<const uint8_t> in);
    void timeout(uint32_t elapsedMs);
    uint32_t nextTimeoutMs() const;

    bool done() const { return state_ == State::Done; }
    int status() const { return status_; }
    size_t count() const { return count_; }
    uint8_t frameEnd() const { return frameEnd_; }

private:
    enum class State { Data, Check, Xon, Done };

    size_t feedData(std::span<const uint8_t> in);
    void onDataChar(ZChar c);
    void onCheckChar(ZChar c);
    void onTrouble(int weight);
    void checkComplete();
    void finish(int status);

    State state_ = State::Done;
    int status_ = kZDataGood;
    uint8_t* buffer_ = nullptr;
    size_t count_ = 0;
    bool crc32_ = false;
    uint32_t linkTimeoutMs_ = 4000;
    ZDecoder decoder_;
    uint8_t frameEnd_ = 0;
    uint8_t check_[4] = {};
    size_t checkCount_ = 0;
    int trouble_ = 0;
};

} // namespace kxcomio::zm
