// What the device I/O-control layer needs of a serial line, in the terms of the line itself
// (rate, format, flow control, modem lines, break, counters). One implementation drives a
// Linux tty through termios (termios_device.cpp); another is the scriptable in-memory line
// that stands in for serial hardware in tests (memory_serial.h). Every call returns 0 or the
// system's error code.
#pragma once

#include <cstdint>

namespace kxcomio::platform {

struct LineFormat {
    uint8_t dataBits = 8; // 5..8
    uint8_t parity = 0;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t stopBits = 0; // 0 one, 1 one and a half, 2 two
};

struct FlowControl {
    bool ctsOutput = false; // output waits for CTS
    bool dsrOutput = false; // output waits for DSR
    bool dcdOutput = false; // output waits for DCD
    bool xonOutput = false; // an XOFF received stops output until XON
    bool xonInput = false;  // send XOFF/XON as the input queue fills and drains
    bool rtsInput = false;  // RTS follows the input queue (hardware input handshaking)
    uint8_t xonChar = 0x11;
    uint8_t xoffChar = 0x13;
};

// Running totals the line keeps (Linux: TIOCGICOUNT); the control layer turns differences
// into the event word and the COM error word.
struct LineCounters {
    uint32_t rx = 0, tx = 0, cts = 0, dsr = 0, ring = 0, dcd = 0;
    uint32_t frame = 0, overrun = 0, parity = 0, brk = 0, bufferOverrun = 0;
};

enum ModemLine : unsigned {
    kLineDtr = 1u << 0,
    kLineRts = 1u << 1,
    kLineCts = 1u << 2,
    kLineDsr = 1u << 3,
    kLineRing = 1u << 4,
    kLineDcd = 1u << 5,
};

class SerialDriver {
public:
    virtual ~SerialDriver() = default;

    virtual int readRate(uint32_t& bitsPerSecond) = 0;
    virtual int writeRate(uint32_t bitsPerSecond) = 0;
    virtual void rateLimits(uint32_t& minimum, uint32_t& maximum) const = 0;

    virtual int readFormat(LineFormat& format) = 0;
    virtual int writeFormat(const LineFormat& format) = 0;

    virtual int readFlow(FlowControl& flow) = 0;
    virtual int writeFlow(const FlowControl& flow) = 0;

    virtual int readModemLines(unsigned& lines) = 0;
    virtual int changeModemLines(unsigned raise, unsigned lower) = 0;

    virtual int setBreak(bool on) = 0;
    virtual int readCounters(LineCounters& counters) = 0;

    virtual int outputWaiting(uint32_t& bytes) = 0;
    virtual int discardOutput() = 0;
    virtual int transmitImmediately(uint8_t byte) = 0;

    // Bits 3-7 of the control block's time-out flags as the hardware has them; bits 3-4 are
    // 00 when the hardware has no extended buffering.
    virtual uint8_t extendedBuffering() const = 0;
    virtual int writeExtendedBuffering(uint8_t bits) = 0;
};

} // namespace kxcomio::platform
