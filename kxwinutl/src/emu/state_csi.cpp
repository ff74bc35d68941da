// The CSI family shared by ANSI-BBS, ANSI-EXT, AVATAR and VT100.
//
//   CSI          after ESC `[`: digits and `;` collect up to 16 parameters; `=` or `?` as the
//                first byte lead to ANSI mode or DEC private; ESC restarts, CAN and SUB end;
//                other control bytes end it (VT100 carries them out and goes on); any other
//                byte is the final byte
//   ANSI mode    after ESC `[` `=`: video-mode requests `h`/`l`, which change nothing
//   DEC private  after ESC `[` `?`: modes set by `h`, reset by `l`; VT100 also `i`
#include "emu/engine.h"

#include <algorithm>

namespace kxwinutl::emu {

namespace {

bool firstByte(const EmulationState* st) { return st->usParamLast == 0 && st->asParams[0] == 0; }

// Handles the bytes every parameter state shares. True when the byte was taken.
inline bool collectParameter(EmulationState* st, uint8_t b)
{
    if (b >= '0' && b <= '9') {
        addDigit(st, uint8_t(b - '0'));
        return true;
    }
    if (b == ';') {
        if (!nextParam(st))
            toGround(st);
        return true;
    }
    if (b == 27) {
        beginEscape(st);
        return true;
    }
    if (b == 24 || b == 26) {
        toGround(st);
        return true;
    }
    if (b < 32) {
        if (isVT100(st))
            groundControl(st, b);
        else
            toGround(st);
        return true;
    }
    return false;
}

// Cursor to (row, column), each the given value - 1, or 0 when not given or 0.
void cursorPosition(EmulationState* st)
{
    int row = paramValue(st, 0) ? paramValue(st, 0) - 1 : 0;
    int col = paramValue(st, 1) ? paramValue(st, 1) - 1 : 0;
    setCursor(st, row, col);
}

// Lines inserted (down) or deleted (up) at the cursor row, inside the region.
void insertDeleteLines(EmulationState* st, uint16_t n, bool insert)
{
    if (st->usCurRow > st->usRegionBottom)
        return;
    uint16_t height = uint16_t(st->usRegionBottom - st->usCurRow + 1);
    n = std::min(n, height);
    if (insert) {
        scrollRegionDown(st, st->usCurRow, n);
    } else {
        st->chWork = kBlank;
        const uint8_t fill[2] = {st->chWork, st->bAttr};
        outScroll(st, kScrollUp, st->usCurRow, st->usLeft, st->usRegionBottom, lastCol(st), n, fill);
    }
}

void insertBlanks(EmulationState* st, uint16_t n)
{
    // After as many inserts as cells remain, every further one changes nothing.
    n = std::min<uint16_t>(n, uint16_t(lastCol(st) - st->usCurCol + 1));
    for (uint16_t i = 0; i < n; ++i)
        insertBlank(st);
}

// Selects attribute from the colour of the ANSI order: black, red, green, yellow, blue,
// magenta, cyan, white, in the PC order.
constexpr uint8_t kColourMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void sgrReverse(EmulationState* st)
{
    if (st->fReverseAttr)
        return;
    uint8_t dflt = isVT100(st) ? vtDefaultAttr() : kDefaultAttr;
    uint8_t fg = dflt & 0x07, bg = (dflt >> 4) & 0x07;
    if (!st->fScreenReverse)
        std::swap(fg, bg);
    st->bAttr = uint8_t((st->bAttr & 0x88) | (bg << 4) | fg);
    st->fReverseAttr = 1;
}

void sgrOne(EmulationState* st, uint16_t p)
{
    switch (p) {
    case 0:
        st->bAttr = isVT100(st) ? uint8_t(vtDefaultAttr() & 0x77) : kDefaultAttr;
        st->fConceal = 0;
        st->fReverseAttr = 0;
        if (st->fScreenReverse)
            swapColours(st->bAttr);
        break;
    case 1:
    case 4: st->bAttr |= 0x08; break;
    case 5: st->bAttr |= 0x80; break;
    case 7: sgrReverse(st); break;
    case 8: st->fConceal = 1; break;
    default:
        if (p >= 30 && p <= 37)
            st->bAttr = uint8_t((st->bAttr & 0xF8) | kColourMap[p - 30]);
        else if (p >= 40 && p <= 47)
            st->bAttr = uint8_t((st->bAttr & 0x8F) | (kColourMap[p - 40] << 4));
        break;
    }
}

void saveCursorAnsi(EmulationState* st)
{
    st->usSavedRow = uint16_t(st->usCurRow - st->usTop);
    st->usSavedCol = uint16_t(st->usCurCol - st->usLeft);
}

} // namespace

void selectGraphicRendition(EmulationState* st)
{
    for (int i = 0; i <= st->usParamLast; ++i)
        sgrOne(st, paramValue(st, i));
}

void eraseInDisplay(EmulationState* st, uint16_t mode)
{
    uint8_t saved = st->bAttr;
    if (isVT100(st))
        st->bAttr = vtDefaultAttr();
    uint16_t row = st->usCurRow, col = st->usCurCol;
    switch (mode) {
    case 0:
        if (row == st->usTop && col == st->usLeft) {
            clearWindow(st);
        } else {
            eraseCells(st, row, col, uint16_t(lastCol(st) - col + 1));
            clearRows(st, row + 1, st->usRegionBottom);
        }
        break;
    case 1:
        eraseCells(st, row, st->usLeft, uint16_t(col - st->usLeft + 1));
        clearRows(st, st->usRegionTop, row - 1);
        break;
    case 2: clearHome(st); break;
    default: break;
    }
    st->bAttr = saved;
}

void eraseInLine(EmulationState* st, uint16_t mode)
{
    uint8_t saved = st->bAttr;
    if (isVT100(st))
        st->bAttr = vtDefaultAttr();
    uint16_t row = st->usCurRow, col = st->usCurCol;
    switch (mode) {
    case 0: eraseCells(st, row, col, uint16_t(lastCol(st) - col + 1)); break;
    case 1: eraseCells(st, row, st->usLeft, uint16_t(col - st->usLeft + 1)); break;
    case 2: eraseCells(st, row, st->usLeft, st->usCols); break;
    default: break;
    }
    st->bAttr = saved;
}

void positionReport(EmulationState* st, uint8_t introducer)
{
    sendByte(st, 27);
    sendByte(st, introducer);
    sendNumber(st, unsigned(st->usCurRow - st->usTop + 1));
    sendByte(st, ';');
    sendNumber(st, unsigned(st->usCurCol - st->usLeft + 1));
    sendByte(st, 'R');
}

// Final bytes of ANSI-BBS and AVATAR ("both"), ANSI-EXT, and the ones VT100 shares.
void csiFinalAnsi(EmulationState* st, uint8_t final)
{
    bool ext = st->sEmulation == EMU_ANSIEXT, vt = isVT100(st);
    switch (final) {
    case '@': insertBlanks(st, pn(st, 0)); break;
    case 'A': moveVertical(st, -pn(st, 0), false); break;
    case 'B': moveVertical(st, pn(st, 0), false); break;
    case 'C': moveRight(st, pn(st, 0), false); break;
    case 'D': moveLeft(st, pn(st, 0)); break;
    case 'H':
    case 'f': cursorPosition(st); break;
    case 'J':
        if (ext || vt || ps(st, 0) == 2)
            eraseInDisplay(st, ps(st, 0));
        break;
    case 'K':
        if (ext || vt || ps(st, 0) == 0)
            eraseInLine(st, ps(st, 0));
        break;
    case 'L': insertDeleteLines(st, pn(st, 0), true); break;
    case 'M': insertDeleteLines(st, pn(st, 0), false); break;
    case 'P': deleteChars(st, pn(st, 0)); break;
    case 'm': selectGraphicRendition(st); break;
    case 'n':
        if (!vt && ps(st, 0) == 6)
            positionReport(st, '[');
        break;
    case 's':
        if (!vt)
            saveCursorAnsi(st);
        break;
    case 'u':
        if (!vt)
            setCursor(st, st->usSavedRow, st->usSavedCol);
        break;
    case 'x': requestTerminalParameters(st); break;
    default: break; // `R` and unknown finals end the sequence
    }
}

void stateCsi(EmulationState* st, uint8_t b)
{
    if (collectParameter(st, b))
        return;
    if (b == '=' || b == '?') {
        if (!firstByte(st))
            toGround(st);
        else if (b == '?')
            st->pfnState = stateDecPrivate;
        else if (isVT100(st))
            toGround(st);
        else
            st->pfnState = stateAnsiMode;
        return;
    }
    toGround(st);
    if (!isVT100(st) || !csiFinalVt100(st, b))
        csiFinalAnsi(st, b);
}

void stateAnsiMode(EmulationState* st, uint8_t b)
{
    if (b < 32 && b != 27) {
        toGround(st); // CAN, SUB and every other control byte end it
        return;
    }
    if (collectParameter(st, b))
        return;
    // `h` and `l` ask for 40 or 80 columns of 25 rows; the output's mode is never changed.
    toGround(st);
}

void stateDecPrivate(EmulationState* st, uint8_t b)
{
    if (collectParameter(st, b))
        return;
    toGround(st);
    if (b == 'h' || b == 'l') {
        for (int i = 0; i <= st->usParamLast; ++i) {
            if (!given(st, i))
                continue;
            uint16_t mode = paramValue(st, i);
            if (isVT100(st))
                setDecMode(st, mode, b == 'h');
            else if (mode == 7)
                st->fAutoWrap = b == 'h';
        }
    } else if (b == 'i' && isVT100(st) && st->pszPrinter) {
        for (int i = 0; i <= st->usParamLast; ++i) {
            if (given(st, i) && paramValue(st, i) == 5)
                setAutoPrint(st, true);
            else if (given(st, i) && paramValue(st, i) == 4)
                setAutoPrint(st, false);
        }
    }
}

} // namespace kxwinutl::emu
