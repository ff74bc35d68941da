#include "core/window_pos.h"

namespace telyx {

namespace {

void putWord(QByteArray& out, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((word >> (8 * i)) & 0xff));
}

uint32_t wordAt(const QByteArray& bytes, int index)
{
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[index * 4 + i])) << (8 * i);
    return word;
}

} // namespace

QByteArray SwpToBytes(const Swp& swp)
{
    QByteArray out;
    out.reserve(kSwpBytes);
    putWord(out, swp.fl);
    putWord(out, static_cast<uint32_t>(swp.cy));
    putWord(out, static_cast<uint32_t>(swp.cx));
    putWord(out, static_cast<uint32_t>(swp.y));
    putWord(out, static_cast<uint32_t>(swp.x));
    putWord(out, swp.hwndInsertBehind);
    putWord(out, swp.hwnd);
    putWord(out, swp.ulReserved1);
    putWord(out, swp.ulReserved2);
    return out;
}

bool SwpFromBytes(const QByteArray& bytes, Swp& swp)
{
    if (bytes.size() != kSwpBytes)
        return false;
    swp.fl = wordAt(bytes, 0);
    swp.cy = static_cast<int32_t>(wordAt(bytes, 1));
    swp.cx = static_cast<int32_t>(wordAt(bytes, 2));
    swp.y = static_cast<int32_t>(wordAt(bytes, 3));
    swp.x = static_cast<int32_t>(wordAt(bytes, 4));
    swp.hwndInsertBehind = wordAt(bytes, 5);
    swp.hwnd = wordAt(bytes, 6);
    swp.ulReserved1 = wordAt(bytes, 7);
    swp.ulReserved2 = wordAt(bytes, 8);
    return true;
}

} // namespace telyx
