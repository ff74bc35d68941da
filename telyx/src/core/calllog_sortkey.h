// Sort keys for the report's name and number orders. Sorting a million calls by their texts
// reads every text many times, scattered over memory; the record itself carries the start of
// its number and name as a key, so most comparisons are decided without reading the texts.
//
// A key holds the first eight characters of the text, letters folded to lower case, one byte
// each (the folded character plus one), followed by a byte 1 for the end of the text. The
// first character outside ASCII, and everything after it, is 0xFF: the folding of other
// letters is left to the full comparison. A key of 0 is a key that was never set.
//
// Keys order texts exactly as CompareTextsIgnoringCase (report_options.h) does, or say that
// they cannot: when two keys first differ at an ASCII character or the end of a text, that
// difference decides (it is where the full comparison stops too); when they are equal and
// hold the end of the text, the texts are equal. Anything else goes to the texts.
#pragma once

#include <cstdint>
#include <string_view>

namespace telyx {

// The key of a text as a record holds it (UTF-8, ending at its first zero byte if any).
uint64_t TextSortKey(std::string_view text);

// What CompareTextSortKeys gives when only the texts can decide.
inline constexpr int kKeysUndecided = 2;

// -1, 0 or 1 as the texts behind the keys compare; kKeysUndecided when the keys cannot tell.
inline int CompareTextSortKeys(uint64_t a, uint64_t b)
{
    if (a == 0 || b == 0)
        return kKeysUndecided;
    if (a == b)
        return (a & 0xff) == 1 ? 0 : kKeysUndecided;
    const int shift = 56 - (__builtin_clzll(a ^ b) & ~7);
    const unsigned x = unsigned(a >> shift) & 0xff;
    const unsigned y = unsigned(b >> shift) & 0xff;
    if (x == 0xff || y == 0xff)
        return kKeysUndecided;
    return x < y ? -1 : 1;
}

} // namespace telyx
