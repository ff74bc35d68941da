#include "xfer/zframe_scan.h"

#include <array>

#include "xfer/zframe_defs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kxcomio::zm {
namespace {

constexpr bool isControlByte(unsigned b) { return (b & 0x60) == 0; }

constexpr bool isFlowControlByte(unsigned b) { return (b & 0x7F) == kXon || (b & 0x7F) == kXoff; }

constexpr bool isEscapeCandidate(unsigned b)
{
    const unsigned low = b & 0x7F;
    return low == 0x10 || low == kXon || low == kXoff || low == kZDle || low == '\r';
}

using SetTable = std::array<std::array<bool, 256>, 3>;

constexpr SetTable makeSetTable()
{
    SetTable t{};
    for (unsigned b = 0; b < 256; ++b) {
        t[size_t(ZScanSet::Escaped)][b] = isEscapeCandidate(b);
        t[size_t(ZScanSet::Special)][b] = b == kZDle || isFlowControlByte(b);
        t[size_t(ZScanSet::Control)][b] = isControlByte(b);
    }
    return t;
}

constexpr SetTable kSets = makeSetTable();

#if defined(__SSE2__)

inline __m128i bytesEqual(__m128i v, uint8_t value) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(char(value))); }

// One bit per byte of the 16 at p that belongs to the set.
template <ZScanSet Set>
inline unsigned setBits(const uint8_t* p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits;
    if constexpr (Set == ZScanSet::Control) {
        hits = _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(0x60)), _mm_setzero_si128());
    } else {
        const __m128i low = _mm_and_si128(v, _mm_set1_epi8(0x7F));
        hits = _mm_or_si128(bytesEqual(low, kXon), bytesEqual(low, kXoff));
        if constexpr (Set == ZScanSet::Escaped) {
            hits = _mm_or_si128(hits, _mm_or_si128(bytesEqual(low, 0x10), bytesEqual(low, '\r')));
            hits = _mm_or_si128(hits, bytesEqual(low, kZDle));
        } else {
            hits = _mm_or_si128(hits, bytesEqual(v, kZDle));
        }
    }
    return unsigned(_mm_movemask_epi8(hits));
}

template <ZScanSet Set>
size_t vectorRunLength(std::span<const uint8_t> bytes)
{
    const uint8_t* const p = bytes.data();
    const auto& table = kSets[size_t(Set)];
    size_t i = 0;
    for (; i + 16 <= bytes.size(); i += 16) {
        if (const unsigned bits = setBits<Set>(p + i))
            return i + size_t(__builtin_ctz(bits));
    }
    while (i < bytes.size() && !table[p[i]])
        ++i;
    return i;
}

#endif

} // namespace

bool inScanSet(uint8_t b, ZScanSet set) { return kSets[size_t(set)][b]; }

size_t plainRunLengthByTable(std::span<const uint8_t> bytes, ZScanSet set)
{
    const auto& table = kSets[size_t(set)];
    size_t i = 0;
    while (i < bytes.size() && !table[bytes[i]])
        ++i;
    return i;
}

size_t plainRunLength(std::span<const uint8_t> bytes, ZScanSet set)
{
#if defined(__SSE2__)
    switch (set) {
    case ZScanSet::Escaped: return vectorRunLength<ZScanSet::Escaped>(bytes);
    case ZScanSet::Special: return vectorRunLength<ZScanSet::Special>(bytes);
    default: return vectorRunLength<ZScanSet::Control>(bytes);
    }
#else
    return plainRunLengthByTable(bytes, set);
#endif
}

} // namespace kxcomio::zm
