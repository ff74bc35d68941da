// The window-position record the profile keeps for the main and report windows: the
// platform's nine 32-bit words, stored as 36 bytes (little-endian) under WinPos and RptPos.
// Positions are in pixels with the origin at the bottom-left of the desktop and y growing
// upwards; x and y are the frame's bottom-left corner, cx and cy its size.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace telyx {

struct Swp {
    uint32_t fl = 0;
    int32_t cy = 0;
    int32_t cx = 0;
    int32_t y = 0;
    int32_t x = 0;
    uint32_t hwndInsertBehind = 0;
    uint32_t hwnd = 0;
    uint32_t ulReserved1 = 0;
    uint32_t ulReserved2 = 0;

    bool operator==(const Swp&) const = default;
};

inline constexpr int kSwpBytes = 36;

QByteArray SwpToBytes(const Swp& swp);
// False (and swp unchanged) unless bytes holds exactly 36 bytes.
bool SwpFromBytes(const QByteArray& bytes, Swp& swp);

} // namespace telyx
