#include "core/calllog_sortkey.h"

namespace telyx {

namespace {

constexpr int kKeyChars = 8;
constexpr uint64_t kEndOfText = 1;
constexpr uint64_t kNotAscii = 0xff;

} // namespace

uint64_t TextSortKey(std::string_view text)
{
    uint64_t key = 0;
    int i = 0;
    for (; i < kKeyChars; ++i) {
        const auto c = i < int(text.size()) ? static_cast<unsigned char>(text[size_t(i)]) : 0u;
        if (c == 0 || c >= 0x80)
            break;
        const unsigned folded = c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
        key = key << 8 | (folded + 1);
    }
    if (i == kKeyChars)
        return key;
    const bool ended = i >= int(text.size()) || text[size_t(i)] == '\0';
    for (; i < kKeyChars; ++i)
        key = key << 8 | (ended ? kEndOfText : kNotAscii);
    return key;
}

} // namespace telyx
