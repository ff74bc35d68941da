// The ZModem link: one per transfer. It carries headers and data subpackets over a port whose
// buffered handler runs, keeps the attention string and the escape settings, and owns the
// sender's escaping thread.
//
// Input is taken from the handler a block at a time (everything waiting, under one lock) into
// a small local buffer that the byte-at-a-time readers consume; purging input empties both.
//
// Output gathers, up to 2400 bps, in the handler's output area (written in pieces of at most
// 4096 bytes; the escaping thread appends there too). Above 2400 bps it gathers in an area of
// the link's own and goes out in writes of up to 64 KiB: on a fast line each write costs
// about as much as a few kilobytes of data, and subpackets that ask for no answer need not go
// out one by one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kxcomio/xfer.h"
#include "xfer/zframe_defs.h"
#include "xfer/zframe_escape.h"
#include "xfer/zframe_header.h"
#include "xfer/zframe_subpacket.h"

namespace kxcomio::zm {

class ZEscapeThread;

// Header forms for ZmSendHeader.
enum class ZForm { Hex, Binary16 };

// What ZmReceiveHeader found.
struct ZReceivedHeader {
    bool found = false;
    ZHeader header;
    bool crc32 = false;
};

// What ZmReceiveData read (into the link's data buffer).
struct ZReceivedData {
    int status = kZDataTimeout;
    size_t count = 0;
    uint8_t frameEnd = 0;
};

class ZModemLink {
public:
    static constexpr uint32_t kDefaultTimeoutMs = 4000;
    static constexpr uint32_t kHeaderPauseMs = 500;
    static constexpr size_t kEscapedOffset = 16384;
    // Up to this speed output goes in small writes through the handler's output area, with the
    // escaping thread preparing the next subpacket while a slow line is still busy.
    static constexpr uint16_t kSmallWritesUpTo = 2400;
    static constexpr size_t kLargeOutput = 65536;

    ZModemLink(CommPort* port, uint8_t* dataBuffer, uint32_t linkTimeoutMs, bool pauseAfterHeaders);
    ~ZModemLink();
    ZModemLink(const ZModemLink&) = delete;
    ZModemLink& operator=(const ZModemLink&) = delete;

    CommPort* port() const { return port_; }
    uint8_t* dataBuffer() const { return data_; }
    uint32_t linkTimeoutMs() const { return linkTimeoutMs_; }
    uint16_t lineSpeed() const { return lineSpeed_; }
    void setLineSpeed(uint16_t bps);
    bool escapeAll() const { return escaper_.escapeAll(); }
    void setEscapeAll(bool on) { escaper_.setEscapeAll(on); }
    const char* attention() const { return attention_.data(); }
    void setAttention(const uint8_t* text, size_t length);

    // ---- input ----
    // One byte, or -1 when nothing came within timeoutMs.
    int readByte(uint32_t timeoutMs);
    // Bytes waiting, here and in the handler.
    size_t pending();
    // Waits up to timeoutMs for input without taking it; true when some is waiting.
    bool waitForInput(uint32_t timeoutMs);
    // The line has gone (the remote closed the connection, the line hung up) and everything
    // that came before has been read: nothing more will come and nothing sent will arrive.
    bool broken();
    // Discards the input (handler and local); with hold the handler's lock stays taken until
    // releaseInput().
    void purgeInput(bool hold = false);
    void releaseInput();

    // ---- output ----
    void queue(std::span<const uint8_t> bytes);
    void flush();
    void purgeOutput();
    // Output that has not moved for the stall limit, or that the engine stopped waiting for:
    // the line is stuck (a peer that stopped reading), and further output is tried once only.
    bool stalled() const { return stalled_; }
    // Asked while output waits for room: true stops the waiting (the user cancelled).
    void setStopCheck(std::function<bool()> check) { stopCheck_ = std::move(check); }
    // Pauses (not on a line that has gone: there is nothing to wait for).
    void pause(uint32_t ms);
    // Pauses up to ms, ending early as soon as the remote's answer starts to arrive.
    void pauseForAnswer(uint32_t ms);
    // Sends what is gathered and waits until the device has put it on the line, at most
    // capMs; sockets and pipes have handed it on once the write returns.
    void drainOutput(uint32_t capMs);

    // ---- escaping thread (sender) ----
    bool startEscapeThread();
    void stopEscapeThread();
    // Waits until the escaping thread has put out everything it was given.
    void settle();
    // Whether p lies in the data half of the engine's buffer (the thread's source).
    bool ownsData(const uint8_t* p) const;

    // Sends what is gathered; pauses for the remote's answer when the link pauses
    // after headers and the header was not ZDATA.
    void afterHeader(const ZHeader& h);

private:
    friend ZReceivedHeader ZmReceiveHeader(ZModemLink&, bool);
    friend ZReceivedData ZmReceiveData(ZModemLink&, bool);
    friend void ZmSendHeader(ZModemLink&, const ZHeader&, ZForm);
    friend void ZmSendHeader32(ZModemLink&, const ZHeader&);
    friend void ZmSendData(ZModemLink&, const uint8_t*, size_t, uint8_t, bool);

    bool fillInput(uint32_t timeoutMs);
    // Room for n bytes of output, written straight into the gathering area when it is the
    // link's own; commitOutput() adds the first used of them.
    uint8_t* reserveOutput(size_t n);
    void commitOutput(size_t used);
    void writeGathered();
    template <class Reader>
    void run(Reader& reader);

    CommPort* port_;
    uint8_t* data_;
    uint32_t linkTimeoutMs_;
    bool pauseAfterHeaders_;
    uint16_t lineSpeed_ = 38400;
    std::array<char, 32> attention_{};
    ZEscaper escaper_;
    std::unique_ptr<uint8_t[]> in_;
    size_t inPos_ = 0;
    size_t inLen_ = 0;
    std::unique_ptr<ZEscapeThread> escapeThread_;
    std::vector<uint8_t> spare_;
    bool largeWrites_ = false;
    std::unique_ptr<uint8_t[]> gathered_;
    size_t gatheredCount_ = 0;
    uint8_t* reserved_ = nullptr;
    bool stalled_ = false;
    std::function<bool()> stopCheck_;
};

// Sends a header in hex form or binary form with CRC-16; ZmSendHeader32 in binary form with
// CRC-32. A link with the pause flag pauses after every header but ZDATA.
void ZmSendHeader(ZModemLink& link, const ZHeader& h, ZForm form);
void ZmSendHeader32(ZModemLink& link, const ZHeader& h);
// Reads a header: with scan first looks for the lead-in, else starts right after a '*'.
ZReceivedHeader ZmReceiveHeader(ZModemLink& link, bool scan);
// 0 when the header's check value matches.
inline int ZmCheckHeader(const ZHeader& h, bool crc32) { return checkHeader(h, crc32); }
// Sends one data subpacket (escaped by the escaping thread when it runs).
void ZmSendData(ZModemLink& link, const uint8_t* data, size_t length, uint8_t frameEnd, bool crc32);
// Reads one data subpacket into the link's data buffer.
ZReceivedData ZmReceiveData(ZModemLink& link, bool crc32);
// Reads the ZSINIT subpacket into the attention string and answers ZACK; returns the status
// (2, 4 and other errors are reported first).
int ZmReceiveAttention(const XferControl* control, ZModemLink& link, bool crc32);
// Purges both buffers and sends the attention string (0xDD: break, 0xDE: one-second pause).
void ZmSendAttention(ZModemLink& link);
// Input purged and held, output purged, attention string, header in hex, input released.
void ZmAnswer(ZModemLink& link, const ZHeader& h);

} // namespace kxcomio::zm
