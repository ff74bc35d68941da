// Small helpers every port call shares: recording a status, telling kinds apart, finding the
// channel behind a port's handle.
#pragma once

#include <cstdint>

#include "kxcomio/frame.h"
#include "platform/channel.h"

namespace kxcomio::port {

inline uint16_t record(CommPort& port, int code)
{
    port.usError = static_cast<int16_t>(static_cast<uint16_t>(code));
    return static_cast<uint16_t>(code);
}

inline bool isDevice(const CommPort& port) { return port.ulKind == PORTKIND_DEVICE; }
inline bool isPipe(const CommPort& port) { return port.ulKind == PORTKIND_PIPE; }
inline bool isNull(const CommPort& port) { return port.ulKind == PORTKIND_NULL; }
inline bool isSocket(const CommPort& port) { return port.ulKind == PORTKIND_SOCKET; }

// For calls that only make sense on a serial device: clears usError on any other kind of
// port and returns false, so the call answers 0 with zeroed outputs.
inline bool deviceCall(CommPort& port)
{
    if (isDevice(port))
        return true;
    port.usError = 0;
    return false;
}

template <typename T>
inline void zeroOutputs(T* output)
{
    if (output)
        *output = 0;
}

template <typename T, typename... Rest>
inline void zeroOutputs(T* output, Rest*... rest)
{
    zeroOutputs(output);
    zeroOutputs(rest...);
}

// The channel of a device or pipe port; null for other kinds or a handle the table lacks.
platform::ChannelPtr channelOf(const CommPort& port);

// A zero-filled record from the library's memory with a copy of the name; null without memory.
CommPort* newRecord(const char* name);
void releaseRecord(CommPort* port);

} // namespace kxcomio::port
