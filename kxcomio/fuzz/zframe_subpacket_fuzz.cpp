// ZModem data subpacket reader fed with arbitrary line input, subpacket after subpacket, into
// a buffer of exactly the largest accepted size. The first byte picks CRC size, escape-all,
// time-outs between pieces and the piece size. Without time-outs the same input is also fed
// one byte at a time: the reader copies runs of plain bytes when it gets many at once, and
// what it reads must not depend on how the input was split.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "xfer/zframe_subpacket.h"

using namespace kxcomio::zm;

namespace {

struct Read {
    int status;
    uint8_t frameEnd;
    std::vector<uint8_t> data;
    bool operator==(const Read&) const = default;
};

std::vector<Read> readAll(std::span<const uint8_t> in, size_t piece, bool crc32, bool escapeAll, bool timeouts)
{
    std::vector<Read> reads;
    std::vector<uint8_t> buffer(kMaxSubpacket);
    ZSubpacketReader r;
    r.reset(buffer.data(), crc32, escapeAll, 4000);
    while (!in.empty()) {
        std::span<const uint8_t> chunk = in.first(std::min(piece, in.size()));
        size_t used = r.feed(chunk);
        if (used > chunk.size())
            __builtin_trap();
        in = in.subspan(used);
        if (!r.done() && timeouts)
            r.timeout(r.nextTimeoutMs());
        if (r.done()) {
            if (r.count() > kMaxSubpacket)
                __builtin_trap();
            if (r.status() == kZDataGood && (r.frameEnd() < ZCRCE || r.frameEnd() > ZCRCW))
                __builtin_trap();
            reads.push_back(
                {r.status(), r.frameEnd(), std::vector<uint8_t>(buffer.begin(), buffer.begin() + long(r.count()))});
            r.reset(buffer.data(), crc32, escapeAll, 4000);
        } else if (used == 0 && !timeouts) {
            __builtin_trap();
        }
    }
    return reads;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    const bool crc32 = flags & 1, escapeAll = flags & 2, timeouts = flags & 4;
    const size_t piece = 1 + size_t(flags >> 3) * 37;
    std::span<const uint8_t> in(data + 1, size - 1);

    const std::vector<Read> reads = readAll(in, piece, crc32, escapeAll, timeouts);
    if (!timeouts && piece > 1 && readAll(in, 1, crc32, escapeAll, false) != reads)
        __builtin_trap();
    return 0;
}
