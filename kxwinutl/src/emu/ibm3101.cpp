// IBM 3101: an ESC-letter terminal with switches and answers ending in a turnaround character.
//
//   3101 ground   ESC starts a sequence; FF is a line feed (switch bit 1) or clears the
//                 window; everything else goes to TTY output (with the 3101 rules there)
//   3101 escape   the byte after ESC: `0` `1` tabs, `5` `6` `7` answers, `A`-`D` `H`
//                 cursor, `I` `J` `K` `L` erase, `Y` cursor address
#include "emu/engine.h"

namespace kxwinutl::emu {

namespace {

constexpr uint8_t kSwitchCrLf = 0x01;
constexpr uint8_t kSwitchLfScrolls = 0x02;
constexpr uint8_t kTurnaroundChars[4] = {3, 13, 4, 19}; // ETX, CR, EOT, DC3

uint8_t turnaroundValue(const EmulationState* st) { return (st->fbSwitches >> 4) & 0x03; }

void sendAnswer(EmulationState* st, uint8_t code, uint8_t a, uint8_t b)
{
    sendByte(st, 27);
    sendByte(st, code);
    sendByte(st, a);
    sendByte(st, b);
    sendByte(st, kTurnaroundChars[turnaroundValue(st)]);
}

void readSwitches(EmulationState* st)
{
    uint8_t switches = 0x20;
    if (st->fAutoWrap)
        switches |= 8;
    if (st->fbSwitches & kSwitchCrLf)
        switches |= 4;
    if (st->fbSwitches & kSwitchLfScrolls)
        switches |= 1;
    sendAnswer(st, '7', switches, uint8_t(0x40 + turnaroundValue(st)));
}

// Cursor movement that wraps around the window's edges instead of stopping or scrolling.
void upAround(EmulationState* st)
{
    st->usCurRow = st->usCurRow > st->usTop ? uint16_t(st->usCurRow - 1) : lastRow(st);
}

void downAround(EmulationState* st)
{
    st->usCurRow = st->usCurRow < lastRow(st) ? uint16_t(st->usCurRow + 1) : st->usTop;
}

void rightAround(EmulationState* st)
{
    if (st->usCurCol < lastCol(st)) {
        ++st->usCurCol;
    } else if (st->usCurRow < lastRow(st)) {
        st->usCurCol = st->usLeft;
        ++st->usCurRow;
    } else {
        st->usCurRow = st->usTop;
        st->usCurCol = st->usLeft;
    }
}

void leftAround(EmulationState* st)
{
    if (st->usCurCol > st->usLeft) {
        --st->usCurCol;
        return;
    }
    st->usCurCol = lastCol(st);
    upAround(st);
}

void eraseToEndOfRow(EmulationState* st)
{
    eraseCells(st, st->usCurRow, st->usCurCol, uint16_t(lastCol(st) - st->usCurCol + 1));
}

void clearResetKeepingSwitches(EmulationState* st)
{
    uint8_t autoWrap = st->fAutoWrap, switches = st->fbSwitches;
    clearHome(st);
    reset(st);
    st->fAutoWrap = autoWrap;
    st->fbSwitches = switches;
}

} // namespace

void state3101Ground(EmulationState* st, uint8_t b)
{
    if (b == 27) {
        beginEscape(st);
    } else if (b == 12) {
        if (st->fbSwitches & kSwitchLfScrolls)
            moveVertical(st, 1, true);
        else
            clearHome(st);
    } else {
        stateTtyOutput(st, b);
    }
}

void state3101Escape(EmulationState* st, uint8_t b)
{
    toGround(st);
    switch (b) {
    case '0': st->pTabStops[st->usCurCol - st->usLeft] = 1; break;
    case '1': st->pTabStops[st->usCurCol - st->usLeft] = 0; break;
    case '5':
        sendAnswer(st, '5', uint8_t(st->usCurRow - st->usTop + 32), uint8_t(st->usCurCol - st->usLeft + 32));
        break;
    case '6': sendAnswer(st, '6', 0x40, 0x40); break;
    case '7': readSwitches(st); break;
    case 'A': upAround(st); break;
    case 'B': downAround(st); break;
    case 'C': rightAround(st); break;
    case 'D': leftAround(st); break;
    case 'H': setCursor(st, 0, 0); break;
    case 'I': eraseToEndOfRow(st); break;
    case 'J':
        eraseToEndOfRow(st);
        clearRows(st, st->usCurRow + 1, st->usRegionBottom);
        break;
    case 'K': clearHome(st); break;
    case 'L': clearResetKeepingSwitches(st); break;
    case 'Y': st->pfnState = stateCursorAddressRow; return;
    default: return;
    }
    trackCursor(st);
}

} // namespace kxwinutl::emu

extern "C" KXWINUTL_API void EmuSet3101Switches(EmulationState* pEmu, uint16_t fAutoWrap, uint16_t fCrLf,
                                                uint16_t fLfScroll, uint16_t usTurnaround)
{
    if (!pEmu || pEmu->sEmulation != EMU_IBM3101)
        return;
    pEmu->fAutoWrap = fAutoWrap != 0;
    uint8_t switches = 0;
    if (fCrLf)
        switches |= 0x01;
    if (fLfScroll)
        switches |= 0x02;
    if (usTurnaround <= 3)
        switches |= uint8_t(usTurnaround << 4);
    pEmu->fbSwitches = switches;
}
