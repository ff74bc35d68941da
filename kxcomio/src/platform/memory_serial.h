// STAND-IN FOR SERIAL HARDWARE. These machines have no serial port, no modem and no cable, so
// modem-control lines, DTR drops, received breaks and extended hardware buffering cannot be
// seen on a real device here. A MemorySerialLine is a scriptable serial line that the open
// path finds by its name: bytes cross a real socket pair (so reads, writes and poll() behave
// as on a descriptor), while rate, format, flow control, modem lines, breaks and error
// counters live in memory where a test sets and inspects them. Nothing in the library creates
// one; only tests do.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/channel.h"

namespace kxcomio::platform {

enum class SerialOp { ReadRate, WriteRate, ReadFormat, WriteFormat, ReadFlow, WriteFlow, ModemLines, Break, Counters };

class MemorySerialLine {
public:
    // A line openable under `name` until the returned object is destroyed.
    static std::shared_ptr<MemorySerialLine> create(const std::string& name);
    ~MemorySerialLine();

    // The far end of the wire: what the port writes can be read here, what is written here
    // the port reads.
    int farEnd() const { return far_; }

    // Script of the hardware.
    void setModemInputs(bool cts, bool dsr, bool ring, bool dcd);
    void receiveBreak();
    void receiveErrors(uint32_t frame, uint32_t overrun, uint32_t parity);
    void setExtendedBufferingHardware(uint8_t bits); // bits 3-7 of the time-out flags; 0: none
    void failNext(SerialOp op, int code);            // the next such request fails with code

    struct LineChange {
        unsigned lines; // DTR/RTS after the change
        std::chrono::steady_clock::time_point when;
    };

    // What the port did to the hardware.
    uint32_t rate() const;
    LineFormat format() const;
    FlowControl flow() const;
    unsigned outputLines() const;
    std::vector<LineChange> lineHistory() const;
    bool breakOn() const;
    unsigned breaksSent() const;
    uint8_t extendedBufferingBits() const;
    std::vector<uint8_t> immediateBytes() const;
    int openCount() const;

    struct State; // shared with the channels opened on the line

private:
    MemorySerialLine(std::string name, std::shared_ptr<State> state, int far);
    std::string name_;
    std::shared_ptr<State> state_;
    int far_;
};

// The channel for a registered line name, or null when no test registered it. `error` is set
// (EBUSY) when the line is taken exclusively.
ChannelPtr openMemorySerial(const std::string& name, bool shared, int& error);

} // namespace kxcomio::platform
