// An open device or pipe behind a 16-bit port handle: the data path (reads that never wait,
// writes of what can be taken at once, waiting with poll()) and, for serial devices, the
// serial driver and the control state the I/O-control layer keeps per handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/serial_driver.h"

namespace kxcomio::platform {

// What the system reports for an opened name; the values are the port kinds of CommPort.
enum class ChannelType : uint32_t { File = 0, Device = 1, Pipe = 2 };

struct IoResult {
    size_t count = 0;
    int error = 0;
};

enum class WaitResult { Ready, TimedOut, Failed };

// Control state of a serial handle, kept across calls so that what was set reads back
// unchanged (the 11-byte control block, the stop-bit choice, the break in progress).
struct ControlState {
    bool initialised = false;
    uint8_t block[11] = {}; // device control block, little-endian as on the wire
    uint8_t stopBits = 0;   // as last set, so that 1.5 and 2 read back as given
    bool breakOn = false;
    LineCounters eventBase; // counters when the event word was last read
    LineCounters errorBase; // counters when the COM error word was last read
};

class Channel {
public:
    virtual ~Channel() = default;

    virtual ChannelType type() const = 0;
    // Descriptor that poll() can wait on for input; -1 when there is none.
    virtual int descriptor() const = 0;

    // What is waiting, at most `size` bytes; count 0 with error 0 when nothing is.
    virtual IoResult readNow(uint8_t* into, size_t size) = 0;
    // As much as can be taken at once.
    virtual IoResult writeNow(const uint8_t* data, size_t size) = 0;
    // Waits up to timeoutMs (negative: without limit) for input or for room to write.
    virtual WaitResult waitReadable(int timeoutMs) = 0;
    virtual WaitResult waitWritable(int timeoutMs) = 0;

    virtual int bytesWaiting(uint32_t& bytes) = 0;
    virtual int discardInput() = 0;
    // Pipes: reads return one message at a time. Nothing to do for other kinds.
    virtual bool messageMode() const { return false; }

    // Closes the handle (restoring what the open changed); 0 or the system's code.
    virtual int close() = 0;
    // Forgets the handle without closing it (a descriptor the application keeps after all).
    virtual void detach() = 0;

    // The serial driver of a device; null for pipes.
    virtual SerialDriver* serial() { return nullptr; }

    std::mutex& controlMutex() { return controlMutex_; }
    ControlState& control() { return control_; }

private:
    std::mutex controlMutex_;
    ControlState control_;
};

using ChannelPtr = std::shared_ptr<Channel>;

} // namespace kxcomio::platform
