// Decimal numbers written straight into a line buffer, as printf's "%<width>u" / "%0<width>u"
// would write them, without a format string: log lines and export lines are written a million
// at a time.
#pragma once

namespace telyx {

// At least width places (padded with pad), more when the number needs them. Returns the end
// of what was written.
inline char* putNumber(char* out, unsigned value, int width, char pad)
{
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    for (int i = n; i < width; ++i)
        *out++ = pad;
    while (n)
        *out++ = digits[--n];
    return out;
}

// "%02u", the common case of two digits without a division loop.
inline char* putTwoDigits(char* out, unsigned value)
{
    if (value >= 100)
        return putNumber(out, value, 2, '0');
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

} // namespace telyx
