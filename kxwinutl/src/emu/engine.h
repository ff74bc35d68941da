// The shared engine: cursor movement, scrolling, clearing, printable output, host answers and
// the parser states of every emulation. Each state is a function taking the next byte; the
// record's pfnState points at the one that handles the next byte.
#pragma once

#include "emu/emu_state.h"
#include "emu/output.h"

#include <string_view>

namespace kxwinutl::emu {

inline constexpr uint8_t kBlank = ' ';
inline constexpr uint8_t kDefaultAttr = 7;

// --- process-wide VT default attribute (0xFFFF: none, meaning 7)
extern uint16_t g_vtDefaultAttr;
inline uint8_t vtDefaultAttr() { return g_vtDefaultAttr == 0xFFFF ? kDefaultAttr : uint8_t(g_vtDefaultAttr); }

// --- window geometry (output coordinates)
inline uint16_t lastRow(const EmulationState* st) { return uint16_t(st->usTop + st->usRows - 1); }
inline uint16_t lastCol(const EmulationState* st) { return uint16_t(st->usLeft + st->usCols - 1); }
inline bool isVT100(const EmulationState* st) { return st->sEmulation == EMU_VT100; }
inline bool isAnsiFamily(const EmulationState* st)
{
    return st->sEmulation == EMU_ANSIBBS || st->sEmulation == EMU_ANSIEXT || st->sEmulation == EMU_AVATAR;
}

// --- parameters
inline void clearParams(EmulationState* st)
{
    st->usParamLast = 0;
    for (auto& p : st->asParams)
        p = 0;
}
inline bool given(const EmulationState* st, int i) { return (st->asParams[i] & kParamGiven) != 0; }
inline uint16_t paramValue(const EmulationState* st, int i) { return st->asParams[i] & kParamValue; }
// Pn: the value, or 1 when not given or 0.
inline uint16_t pn(const EmulationState* st, int i)
{
    uint16_t v = paramValue(st, i);
    return v ? v : 1;
}
// Ps: the value, or 0 when not given.
inline uint16_t ps(const EmulationState* st, int i) { return paramValue(st, i); }
// Adds a digit to the parameter being collected (saturating at the 15-bit field).
inline void addDigit(EmulationState* st, uint8_t digit)
{
    uint16_t& p = st->asParams[st->usParamLast];
    uint32_t v = uint32_t(p & kParamValue) * 10 + digit;
    p = uint16_t(kParamGiven | (v > kParamValue ? kParamValue : v));
}
// Moves to the next parameter; false when that would be the seventeenth.
inline bool nextParam(EmulationState* st)
{
    if (st->usParamLast + 1 >= kMaxParams)
        return false;
    ++st->usParamLast;
    return true;
}

// --- host and keyboard-mode callbacks
void sendByte(EmulationState* st, uint8_t b);
void sendBytes(EmulationState* st, std::string_view bytes);
bool hasHostOutput(const EmulationState* st);
void sendNumber(EmulationState* st, unsigned value);
void kbdMode(EmulationState* st, uint16_t code, uint16_t value);
void beep();

// --- cursor and scrolling
// Moves the output cursor along with the emulation's cursor while fTrackCursor is set.
inline void trackCursor(EmulationState* st)
{
    if (st->fTrackCursor)
        outSetCurPos(st, st->usCurRow, st->usCurCol);
}
// Ends the pending wrap (VT100): the cursor stays on the last column.
inline void leavePendingWrap(EmulationState* st) { st->fPendingWrap = 0; }
void moveVertical(EmulationState* st, int n, bool scroll);
bool moveRight(EmulationState* st, int n, bool wrap);
bool moveLeft(EmulationState* st, int n);
bool setCursor(EmulationState* st, int row, int col); // window-relative, -1 keeps
void takeCursor(EmulationState* st);
void clearWindow(EmulationState* st);
void clearHome(EmulationState* st);
void scrollNotify(EmulationState* st, uint16_t row, uint16_t rows);
void scrollRegionDown(EmulationState* st, uint16_t top, uint16_t lines);
void eraseCells(EmulationState* st, uint16_t row, uint16_t col, uint16_t count);
void clearRows(EmulationState* st, int top, int bottom);
void resetWholeRegion(EmulationState* st);

// --- printable output
void writePrintable(EmulationState* st, uint8_t b);
// Writes the printable bytes from p on while they fit left of the window's last column on a
// presentation space in memory; returns where it stopped (p itself when it cannot help).
const uint8_t* writePrintableRun(EmulationState* st, const uint8_t* p, const uint8_t* end);
void insertBlank(EmulationState* st);
void deleteChars(EmulationState* st, uint16_t n);

// --- lifecycle
void reset(EmulationState* st);

// --- parser states
void stateTtyOutput(EmulationState* st, uint8_t b);
void stateGround(EmulationState* st, uint8_t b);
void stateEscape(EmulationState* st, uint8_t b);
void stateCsi(EmulationState* st, uint8_t b);
void stateAnsiMode(EmulationState* st, uint8_t b);
void stateDecPrivate(EmulationState* st, uint8_t b);
void stateExtension(EmulationState* st, uint8_t b);
void stateVt100Escape(EmulationState* st, uint8_t b);
void stateVt52Escape(EmulationState* st, uint8_t b);
void stateLineAttribute(EmulationState* st, uint8_t b);
void stateDesignateG0(EmulationState* st, uint8_t b);
void stateDesignateG1(EmulationState* st, uint8_t b);
void stateCursorAddressRow(EmulationState* st, uint8_t b);
void stateCursorAddressCol(EmulationState* st, uint8_t b);
void statePrinterController(EmulationState* st, uint8_t b);
void state3101Ground(EmulationState* st, uint8_t b);
void state3101Escape(EmulationState* st, uint8_t b);
void stateAvatarGround(EmulationState* st, uint8_t b);
void stateAvatarCommand(EmulationState* st, uint8_t b);
void stateAvatarAttribute(EmulationState* st, uint8_t b);
void stateAvatarPositionRow(EmulationState* st, uint8_t b);
void stateAvatarPositionCol(EmulationState* st, uint8_t b);
void stateAvatarRepeatChar(EmulationState* st, uint8_t b);
void stateAvatarRepeatCount(EmulationState* st, uint8_t b);
void stateAvatarPatternLength(EmulationState* st, uint8_t b);
void stateAvatarPatternBytes(EmulationState* st, uint8_t b);
void stateAvatarPatternCount(EmulationState* st, uint8_t b);

// The state that the emulation starts in and returns to when a sequence ends.
StateFn groundState(const EmulationState* st);
inline void toGround(EmulationState* st) { st->pfnState = groundState(st); }
// Starts an escape sequence (ESC in the ground state or inside another sequence).
void beginEscape(EmulationState* st);
// Carries out a control byte as the ground state does, without changing the state.
void groundControl(EmulationState* st, uint8_t b);
// Line feed of the ground state (VT100: with auto print of the row).
void lineFeed(EmulationState* st, uint8_t control);

// --- sequence actions shared between emulations
void csiFinalAnsi(EmulationState* st, uint8_t final);
bool csiFinalVt100(EmulationState* st, uint8_t final);
void eraseInDisplay(EmulationState* st, uint16_t mode);
void eraseInLine(EmulationState* st, uint16_t mode);
void selectGraphicRendition(EmulationState* st);
void positionReport(EmulationState* st, uint8_t introducer);
void requestTerminalParameters(EmulationState* st);
void setDecMode(EmulationState* st, uint16_t mode, bool set);
void saveCursorVt100(EmulationState* st);
void restoreCursorVt100(EmulationState* st);
void enterVt52(EmulationState* st);
void swapColours(uint8_t& attr);

// --- VT100 printer
void printerClose(EmulationState* st);
bool printerOpen(EmulationState* st);
bool printerIsOpen(const EmulationState* st);
void printerWrite(EmulationState* st, const uint8_t* data, size_t size);
void printRow(EmulationState* st, uint16_t row, uint8_t control);
void autoPrintRow(EmulationState* st, uint8_t control);
void printScreen(EmulationState* st);
void enterPrinterController(EmulationState* st);
void setAutoPrint(EmulationState* st, bool on);

// --- character sets
uint8_t translateSet(uint8_t set, uint8_t b);
inline uint8_t translateCharset(const EmulationState* st, uint8_t b)
{
    uint8_t set = st->fShiftOut ? st->bCharsetG1 : st->bCharsetG0;
    return set == kCharsetAscii ? b : translateSet(set, b);
}

} // namespace kxwinutl::emu
