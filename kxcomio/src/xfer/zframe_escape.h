// ZDLE escaping of outgoing bytes.
//
// Bytes with bit 5 or 6 set pass unchanged. Of the control bytes (0x00-0x1F, 0x80-0x9F), DLE,
// XON, XOFF and ZDLE (with or without bit 7) are always escaped; CR is escaped after '@' (with
// or without bit 7) so that a modem never sees "@CR"; every other control byte is escaped only
// when the remote asked for all control characters escaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kxcomio::zm {

class ZEscaper {
public:
    explicit ZEscaper(bool escapeAll = false) : escapeAll_(escapeAll) { }

    void setEscapeAll(bool on) { escapeAll_ = on; }
    bool escapeAll() const { return escapeAll_; }
    // The last byte put on the line (after escaping), for the CR rule.
    uint8_t lastSent() const { return last_; }
    void setLastSent(uint8_t b) { last_ = b; }

    // Appends the escaped form of one byte to out; returns the number of bytes written (1 or 2).
    size_t escapeByte(uint8_t b, uint8_t* out);
    // Escapes all of in into out (room for 2 * in.size() bytes); returns the bytes written.
    size_t escape(std::span<const uint8_t> in, uint8_t* out);

    static size_t maxEscapedSize(size_t n) { return 2 * n; }

private:
    bool needsEscape(uint8_t b) const;

    bool escapeAll_;
    uint8_t last_ = 0;
};

} // namespace kxcomio::zm
