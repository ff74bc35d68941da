// ANSI-EXT rectangle extensions.
//
//   extension   after ESC `/`: parameters as in CSI; the first four give a rectangle (top,
//               left, bottom, right, 1-based, missing ones meaning the window's edges), the
//               fifth a count; finals `A` `B` `C` `D` scroll it, `J` clears it, `I` inserts
//               and `X` deletes a character, `n` reports the position, `r` repeats a character
#include "emu/engine.h"

#include <algorithm>

namespace kxwinutl::emu {

namespace {

struct Rectangle {
    uint16_t top, left, bottom, right; // output coordinates
};

// One edge of the rectangle: the given value (1..limit) or the fallback; false when the
// given value lies outside the window.
bool edge(const EmulationState* st, int index, uint16_t limit, uint16_t fallback, uint16_t& out)
{
    if (!given(st, index)) {
        out = fallback;
        return true;
    }
    uint16_t v = paramValue(st, index);
    if (v < 1 || v > limit)
        return false;
    out = uint16_t(v - 1);
    return true;
}

bool rectangle(const EmulationState* st, Rectangle& r)
{
    uint16_t top, left, bottom, right;
    if (!edge(st, 0, st->usRows, 0, top) || !edge(st, 1, st->usCols, 0, left) ||
        !edge(st, 2, st->usRows, uint16_t(st->usRows - 1), bottom) ||
        !edge(st, 3, st->usCols, uint16_t(st->usCols - 1), right))
        return false;
    if (bottom < top)
        std::swap(top, bottom);
    if (right < left)
        std::swap(left, right);
    r = {uint16_t(st->usTop + top), uint16_t(st->usLeft + left), uint16_t(st->usTop + bottom),
         uint16_t(st->usLeft + right)};
    return true;
}

void scrollRectangle(EmulationState* st, Slot s, bool clear)
{
    Rectangle r;
    if (!rectangle(st, r))
        return;
    uint16_t count = clear ? st->usRows : pn(st, 4);
    st->chWork = kBlank;
    const uint8_t fill[2] = {st->chWork, st->bAttr};
    outScroll(st, s, r.top, r.left, r.bottom, r.right, count, fill);
}

void repeatCharacter(EmulationState* st)
{
    uint8_t ch = given(st, 1) ? uint8_t(paramValue(st, 1)) : kBlank;
    for (uint16_t n = pn(st, 0); n > 0; --n)
        writePrintable(st, ch);
}

} // namespace

void stateExtension(EmulationState* st, uint8_t b)
{
    if (b >= '0' && b <= '9') {
        addDigit(st, uint8_t(b - '0'));
        return;
    }
    if (b == ';') {
        if (!nextParam(st))
            toGround(st);
        return;
    }
    if (b == 27) {
        beginEscape(st);
        return;
    }
    toGround(st);
    switch (b) {
    case 'A': scrollRectangle(st, kScrollUp, false); break;
    case 'B': scrollRectangle(st, kScrollDn, false); break;
    case 'C': scrollRectangle(st, kScrollLf, false); break;
    case 'D': scrollRectangle(st, kScrollRt, false); break;
    case 'J': scrollRectangle(st, kScrollUp, true); break;
    case 'I': insertBlank(st); break;
    case 'X': deleteChars(st, 1); break;
    case 'n':
        if (ps(st, 0) == 6)
            positionReport(st, '/');
        break;
    case 'r': repeatCharacter(st); break;
    default: break; // `R`, other finals and control bytes end the sequence
    }
}

} // namespace kxwinutl::emu
