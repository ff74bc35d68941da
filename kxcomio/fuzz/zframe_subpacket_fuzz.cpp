// ZModem data subpacket reader fed with arbitrary line input, subpacket after subpacket, into
// a buffer of exactly the largest accepted size. The first byte picks CRC size, escape-all,
// time-outs between pieces and the piece size.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "xfer/zframe_subpacket.h"

using namespace kxcomio::zm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const bool crc32 = flags & 1, escapeAll = flags & 2, timeouts = flags & 4;
  const size_t piece = 1 + size_t(flags >> 3) * 37;
  std::span<const uint8_t> in(data + 1, size - 1);

  std::vector<uint8_t> buffer(kMaxSubpacket);
  ZSubpacketReader r;
  r.reset(buffer.data(), crc32, escapeAll, 4000);
  while (!in.empty()) {
    std::span<const uint8_t> chunk = in.first(std::min(piece, in.size()));
    size_t used = r.feed(chunk);
    if (used > chunk.size()) __builtin_trap();
    in = in.subspan(used);
    if (!r.done() && timeouts) r.timeout(r.nextTimeoutMs());
    if (r.done()) {
      if (r.count() > kMaxSubpacket) __builtin_trap();
      if (r.status() == kZDataGood &&
          (r.frameEnd() < ZCRCE || r.frameEnd() > ZCRCW))
        __builtin_trap();
      r.reset(buffer.data(), crc32, escapeAll, 4000);
    } else if (used == 0 && !timeouts) {
      __builtin_trap();
    }
  }
  return 0;
}
