// ZModem header reader fed with arbitrary line input. The first byte picks the reader's
// settings (scan, escape-all, time-outs between pieces) and the piece size; the rest is fed
// header after header, as a receiver reads a line.
#include <cstddef>
#include <cstdint>
#include <span>

#include "xfer/zframe_header.h"

using namespace kxcomio::zm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    const bool scan = flags & 1, escapeAll = flags & 2, timeouts = flags & 4;
    const size_t piece = 1 + (flags >> 3);
    std::span<const uint8_t> in(data + 1, size - 1);

    ZHeaderReader r;
    r.reset(scan, escapeAll, 4000);
    int readers = 0;
    while (!in.empty() && readers < 10000) {
        std::span<const uint8_t> chunk = in.first(std::min(piece, in.size()));
        size_t used = r.feed(chunk);
        if (used > chunk.size())
            __builtin_trap();
        in = in.subspan(used);
        if (!r.done() && timeouts)
            r.timeout(r.nextTimeoutMs());
        if (r.done()) {
            if (r.outcome() == ZHeaderReader::Outcome::Header)
                (void)checkHeader(r.header(), r.crc32());
            r.reset(true, escapeAll, 4000);
            ++readers;
        } else if (used == 0 && !timeouts) {
            __builtin_trap(); // a reader that is not done must take input
        }
    }
    return 0;
}
