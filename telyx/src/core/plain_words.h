// Copying text eight bytes at a time up to the first of a few special bytes: the fast path of
// the log and export writers, whose texts mostly hold none of them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace telyx {

// Eight bytes of text at a time: whether any of them is one of three given bytes.
class ByteFinder {
public:
    constexpr ByteFinder(char a, char b, char c) : a_(repeated(a)), b_(repeated(b)), c_(repeated(c)) { }

    bool anyIn(uint64_t word) const
    {
        return (zeroBytes(word ^ a_) | zeroBytes(word ^ b_) | zeroBytes(word ^ c_)) != 0;
    }

private:
    static constexpr uint64_t repeated(char c) { return 0x0101010101010101ull * static_cast<unsigned char>(c); }
    // Nonzero exactly when some byte of w is zero.
    static uint64_t zeroBytes(uint64_t w) { return (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull; }

    uint64_t a_, b_, c_;
};

// Copies the text to out a word at a time up to the first word holding one of the bytes
// find looks for; returns how many bytes were copied (a multiple of eight).
inline size_t CopyPlainWords(char* out, std::string_view text, const ByteFinder& find)
{
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (find.anyIn(word))
            break;
        std::memcpy(out + i, &word, 8);
    }
    return i;
}

} // namespace telyx
