// VT100 beyond the shared engine: escape sequences, DEC private modes, character sets,
// reports, and VT52 mode.
//
//   VT100 escape     after ESC in ANSI mode: `[` CSI, `#` line attribute, `(` `)` designation,
//                    `7` `8` `=` `>` `D` `E` `H` `M` `Z` `c`; control bytes are carried out
//   line attribute   after ESC `#`: `8` fills the window with `E`
//   designate G0/G1  after ESC `(` / ESC `)`: `B` ASCII, `A` UK, `0` line drawing
//   VT52 escape      after ESC in VT52 mode: `<` `=` `>` `A`-`D` `F` `G` `H` `I` `J` `K` `Y` `Z`
//   cursor address   after ESC `Y` (VT52) or ESC `Y` (IBM 3101): row + 32, column + 32
#include "emu/engine.h"

#include <algorithm>

namespace kxwinutl::emu {

namespace {

constexpr const char kIdentify[] = "\x1b[?1;2c";
constexpr const char kIdentifyVt52[] = "\x1b/Z";
constexpr const char kStatusOk[] = "\x1b[0n";
constexpr const char kPrinterReady[] = "\x1b[10n";
constexpr const char kNoPrinter[] = "\x1b[13n";

// Control bytes that an escape sequence carries out and then goes on with (not CAN, SUB, ESC).
bool carriedOutInEscape(uint8_t b) { return b < 32 && b != 24 && b != 26 && b != 27; }

void clearTabStops(EmulationState* st, uint16_t mode)
{
    if (mode == 0)
        st->pTabStops[st->usCurCol - st->usLeft] = 0;
    else if (mode == 3)
        std::fill(st->pTabStops, st->pTabStops + st->usCols, uint8_t(0));
}

void setAnsiModes(EmulationState* st, bool set)
{
    for (int i = 0; i <= st->usParamLast; ++i) {
        if (!given(st, i))
            continue;
        if (paramValue(st, i) == 4)
            st->fInsert = set;
        else if (paramValue(st, i) == 20)
            kbdMode(st, EMU_KBD_NEWLINE, set);
    }
}

void mediaCopy(EmulationState* st)
{
    if (!st->pszPrinter)
        return;
    if (ps(st, 0) == 0)
        printScreen(st);
    else if (ps(st, 0) == 5)
        enterPrinterController(st);
}

void deviceStatusReport(EmulationState* st)
{
    if (!hasHostOutput(st))
        return;
    for (int i = 0; i <= st->usParamLast; ++i) {
        if (!given(st, i))
            continue;
        switch (paramValue(st, i)) {
        case 5: sendBytes(st, kStatusOk); break;
        case 6: positionReport(st, '['); break;
        case 15: sendBytes(st, st->pszPrinter ? kPrinterReady : kNoPrinter); break;
        default: break;
        }
    }
}

// Scrolling region: top and bottom from the parameters (1-based; 0 when not given or 0),
// exchanged when reversed; none at all means the whole window; a bottom below the window
// changes nothing. The cursor then goes home.
void setScrollingRegion(EmulationState* st)
{
    int top = paramValue(st, 0) ? paramValue(st, 0) - 1 : 0;
    int bottom = paramValue(st, 1) ? paramValue(st, 1) - 1 : 0;
    if (bottom < top)
        std::swap(top, bottom);
    if (top == 0 && bottom == 0) {
        resetWholeRegion(st);
    } else if (bottom < st->usRows) {
        st->usRegionTop = uint16_t(st->usTop + top);
        st->usRegionBottom = uint16_t(st->usTop + bottom);
    } else {
        return;
    }
    setCursor(st, 0, 0);
}

void screenReverse(EmulationState* st, bool on)
{
    if (on == (st->fScreenReverse != 0))
        return;
    for (uint16_t row = st->usTop; row <= lastRow(st); ++row) {
        uint16_t cb = uint16_t(st->usCols * 2);
        if (outReadCellStr(st, st->pLine, &cb, row, st->usLeft) != 0)
            continue;
        for (uint16_t i = 1; i < cb; i += 2)
            swapColours(st->pLine[i]);
        outWrtCellStr(st, st->pLine, cb, row, st->usLeft);
    }
    swapColours(st->bAttr);
    st->fReverseAttr = !st->fReverseAttr;
    st->fScreenReverse = on;
}

void cursorVisibility(EmulationState* st, bool shown)
{
    VIOCURSORINFO ci{};
    if (outGetCurType(st, &ci) != 0)
        return;
    ci.attr = shown ? st->bAttr : 0xFFFF;
    outSetCurType(st, &ci);
}

void fillAlignmentPattern(EmulationState* st)
{
    st->chWork = 'E';
    const uint8_t cell[2] = {st->chWork, st->bAttr};
    for (uint16_t row = st->usTop; row <= lastRow(st); ++row)
        outWrtNCell(st, cell, st->usCols, row, st->usLeft);
}

uint8_t charsetFor(uint8_t b, bool& known)
{
    known = true;
    switch (b) {
    case 'B': return kCharsetAscii;
    case 'A': return kCharsetUk;
    case '0': return kCharsetLineDrawing;
    default: known = false; return 0;
    }
}

} // namespace

bool csiFinalVt100(EmulationState* st, uint8_t final)
{
    switch (final) {
    case 'c': sendBytes(st, kIdentify); return true;
    case 'g': clearTabStops(st, ps(st, 0)); return true;
    case 'h': setAnsiModes(st, true); return true;
    case 'l': setAnsiModes(st, false); return true;
    case 'i': mediaCopy(st); return true;
    case 'n': deviceStatusReport(st); return true;
    case 'r': setScrollingRegion(st); return true;
    case 's':
    case 'u': return true; // not VT100 sequences
    default: return false;
    }
}

void requestTerminalParameters(EmulationState* st)
{
    if (!hasHostOutput(st))
        return;
    kbdMode(st, EMU_KBD_REQPARMS, 0);
    uint16_t p = ps(st, 0);
    if (p > 1)
        return;
    st->usReqParms = uint16_t((st->usReqParms & 0x7FFF) | (p << 15));
    sendBytes(st, "\x1b[");
    sendNumber(st, p + 2u);
    sendByte(st, ';');
    sendNumber(st, (st->usReqParms >> 8) & 0x0F);
    sendByte(st, ';');
    sendNumber(st, (st->usReqParms >> 12) & 0x07);
    sendByte(st, ';');
    sendNumber(st, st->usReqParms & 0xFF);
    sendByte(st, ';');
    sendNumber(st, st->usReqParms & 0xFF);
    sendBytes(st, ";1;0x");
}

void setDecMode(EmulationState* st, uint16_t mode, bool set)
{
    switch (mode) {
    case 1: kbdMode(st, EMU_KBD_CURSORKEY, set); break;
    case 2:
        if (!set)
            enterVt52(st);
        break;
    case 5: screenReverse(st, set); break;
    case 6: st->fOriginMode = set; break;
    case 7: st->fAutoWrap = set; break;
    case 18:
        st->fbPrinter = set ? uint16_t(st->fbPrinter | kPrinterFormFeed) : uint16_t(st->fbPrinter & ~kPrinterFormFeed);
        break;
    case 19:
        st->fbPrinter = set ? uint16_t(st->fbPrinter | kPrinterExtent) : uint16_t(st->fbPrinter & ~kPrinterExtent);
        break;
    case 25: cursorVisibility(st, set); break;
    default: break; // 3 (column mode) and unknown modes change nothing
    }
}

void saveCursorVt100(EmulationState* st)
{
    uint16_t base = st->fOriginMode ? st->usRegionTop : st->usTop;
    st->usSavedRow = uint16_t(std::max(0, st->usCurRow - base));
    st->usSavedCol = uint16_t(st->usCurCol - st->usLeft);
    st->fSavedOriginMode = st->fOriginMode;
    st->bSavedCharsetG0 = st->bCharsetG0;
    st->bSavedCharsetG1 = st->bCharsetG1;
    st->fSavedShiftOut = st->fShiftOut;
    st->fSavedReverseAttr = st->fReverseAttr;
    st->bSavedAttr = st->bAttr;
}

void restoreCursorVt100(EmulationState* st)
{
    st->fOriginMode = st->fSavedOriginMode;
    st->bCharsetG0 = st->bSavedCharsetG0;
    st->bCharsetG1 = st->bSavedCharsetG1;
    st->fShiftOut = st->fSavedShiftOut;
    st->fReverseAttr = st->fSavedReverseAttr;
    st->bAttr = st->bSavedAttr;
    setCursor(st, st->usSavedRow, st->usSavedCol);
}

void enterVt52(EmulationState* st)
{
    reset(st);
    st->fVT52 = 1;
    kbdMode(st, EMU_KBD_VT52, 1);
    kbdMode(st, EMU_KBD_NEWLINE, 0);
}

void stateVt100Escape(EmulationState* st, uint8_t b)
{
    if (carriedOutInEscape(b)) {
        groundControl(st, b);
        return;
    }
    if (b == 27) {
        clearParams(st);
        return;
    }
    toGround(st);
    switch (b) {
    case '[': st->pfnState = stateCsi; break;
    case '#': st->pfnState = stateLineAttribute; break;
    case '(': st->pfnState = stateDesignateG0; break;
    case ')': st->pfnState = stateDesignateG1; break;
    case '7': saveCursorVt100(st); break;
    case '8': restoreCursorVt100(st); break;
    case '=': kbdMode(st, EMU_KBD_KEYPAD, 0); break;
    case '>': kbdMode(st, EMU_KBD_KEYPAD, 1); break;
    case 'D': moveVertical(st, 1, true); break;
    case 'E':
        leavePendingWrap(st);
        st->usCurCol = st->usLeft;
        moveVertical(st, 1, true);
        break;
    case 'H': st->pTabStops[st->usCurCol - st->usLeft] = 1; break;
    case 'M': moveVertical(st, -1, true); break;
    case 'Z': sendBytes(st, kIdentify); break;
    case 'c': reset(st); break;
    default: break;
    }
}

void stateVt52Escape(EmulationState* st, uint8_t b)
{
    if (carriedOutInEscape(b)) {
        groundControl(st, b);
        return;
    }
    if (b == 27) {
        clearParams(st);
        return;
    }
    toGround(st);
    switch (b) {
    case '<': reset(st); break;
    case '=': kbdMode(st, EMU_KBD_KEYPAD, 0); break;
    case '>': kbdMode(st, EMU_KBD_KEYPAD, 1); break;
    case 'A': moveVertical(st, -1, false); break;
    case 'B': moveVertical(st, 1, false); break;
    case 'C': moveRight(st, 1, false); break;
    case 'D': moveLeft(st, 1); break;
    case 'F': st->bCharsetG0 = kCharsetLineDrawing; break;
    case 'G': st->bCharsetG0 = kCharsetAscii; break;
    case 'H': setCursor(st, 0, 0); break;
    case 'I': moveVertical(st, -1, true); break;
    case 'J': eraseInDisplay(st, 0); break;
    case 'K': eraseInLine(st, 0); break;
    case 'Y': st->pfnState = stateCursorAddressRow; break;
    case 'Z': sendBytes(st, kIdentifyVt52); break;
    default: break;
    }
}

void stateLineAttribute(EmulationState* st, uint8_t b)
{
    toGround(st);
    if (b == '8')
        fillAlignmentPattern(st);
}

void stateDesignateG0(EmulationState* st, uint8_t b)
{
    toGround(st);
    bool known = false;
    uint8_t set = charsetFor(b, known);
    if (known)
        st->bCharsetG0 = set;
}

void stateDesignateG1(EmulationState* st, uint8_t b)
{
    toGround(st);
    bool known = false;
    uint8_t set = charsetFor(b, known);
    if (known)
        st->bCharsetG1 = set;
}

void stateCursorAddressRow(EmulationState* st, uint8_t b)
{
    if (b < 32) {
        toGround(st);
        return;
    }
    st->asParams[0] = uint16_t(b - 32);
    st->pfnState = stateCursorAddressCol;
}

void stateCursorAddressCol(EmulationState* st, uint8_t b)
{
    toGround(st);
    if (b >= 32)
        setCursor(st, st->asParams[0], b - 32);
}

} // namespace kxwinutl::emu
