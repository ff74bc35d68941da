// ZModem wire constants and the header record shared by the frame layer and the engines.
#pragma once

#include <array>
#include <cstdint>

namespace kxcomio::zm {

inline constexpr uint8_t kZPad = '*';
inline constexpr uint8_t kZDle = 0x18; // also CAN
inline constexpr uint8_t kCan = 0x18;
inline constexpr uint8_t kXon = 0x11;
inline constexpr uint8_t kXoff = 0x13;

// Header format bytes (after ZPAD ZDLE).
inline constexpr uint8_t kFormatBin16 = 'A';
inline constexpr uint8_t kFormatHex = 'B';
inline constexpr uint8_t kFormatBin32 = 'C';
inline constexpr uint8_t kFormatBin32Rle = 'D'; // read like 'C'

enum FrameType : uint8_t {
    ZRQINIT = 0,
    ZRINIT = 1,
    ZSINIT = 2,
    ZACK = 3,
    ZFILE = 4,
    ZSKIP = 5,
    ZNAK = 6,
    ZABORT = 7,
    ZFIN = 8,
    ZRPOS = 9,
    ZDATA = 10,
    ZEOF = 11,
    ZFERR = 12,
    ZCRC = 13,
    ZCHALLENGE = 14,
    ZCOMPL = 15,
    ZCAN = 16,
    ZFREECNT = 17,
    ZCOMMAND = 18,
};

// Subpacket frame ends (the byte after ZDLE).
inline constexpr uint8_t ZCRCE = 'h';  // end of frame, no answer expected
inline constexpr uint8_t ZCRCG = 'i';  // frame goes on, no answer
inline constexpr uint8_t ZCRCQ = 'j';  // frame goes on, ZACK expected
inline constexpr uint8_t ZCRCW = 'k';  // end of frame, ZACK expected
inline constexpr uint8_t kZRub0 = 'l'; // stands for 0x7F
inline constexpr uint8_t kZRub1 = 'm'; // stands for 0xFF

// ZRINIT capability bits (ZF0).
inline constexpr uint8_t CANFDX = 0x01;
inline constexpr uint8_t CANOVIO = 0x02;
inline constexpr uint8_t CANFC32 = 0x20;
inline constexpr uint8_t ESCCTL = 0x40;
// ZSINIT flag (ZF0): the sender asks for every control character escaped.
inline constexpr uint8_t TESCCTL = 0x40;
// ZFILE conversion option (ZF0): binary transfer.
inline constexpr uint8_t ZCBIN = 1;

// Index of the flag bytes inside the four data bytes: ZF0 is the last one.
inline constexpr int ZF0 = 3;
inline constexpr int ZF1 = 2;
inline constexpr int ZP0 = 0;
inline constexpr int ZP1 = 1;

inline constexpr uint16_t kMaxSubpacket = 8192;

// One header as read or to be sent: format, type, four data bytes (ZP0..ZP3, a position low
// byte first), and the check value as it came off the line.
struct ZHeader {
    uint8_t format = kFormatHex;
    uint8_t type = 0;
    std::array<uint8_t, 4> data{};
    std::array<uint8_t, 4> check{};

    uint32_t position() const
    {
        return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    }
    static ZHeader withPosition(uint8_t type, uint32_t pos)
    {
        ZHeader h;
        h.type = type;
        h.data = {uint8_t(pos), uint8_t(pos >> 8), uint8_t(pos >> 16), uint8_t(pos >> 24)};
        return h;
    }
    static ZHeader withFlags(uint8_t type, uint8_t f0, uint8_t f1 = 0, uint8_t f2 = 0, uint8_t f3 = 0)
    {
        ZHeader h;
        h.type = type;
        h.data = {f3, f2, f1, f0};
        return h;
    }
};

} // namespace kxcomio::zm
