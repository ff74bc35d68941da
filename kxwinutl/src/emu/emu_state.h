// The emulation record, shared by the engine (parser states, output) and the keyboard
// translation. Applications only hold a pointer to it; the fields keep the order in which the
// engine has always laid them out, with the engine's own working fields at the end.
#pragma once

#include "kxwinutl/emu.h"

#include <cstdint>

namespace kxwinutl::emu {

// The parser state: the handler of the next byte.
using StateFn = void (*)(EmulationState*, uint8_t);

// Character sets that G0 and G1 can designate.
enum Charset : uint8_t { kCharsetAscii = 0, kCharsetUk = 1, kCharsetLineDrawing = 2 };

// Printer bits.
inline constexpr uint16_t kPrinterAuto = 0x01;
inline constexpr uint16_t kPrinterFormFeed = 0x02;
inline constexpr uint16_t kPrinterExtent = 0x04;

// A parameter that was given has bit 15 set; bits 0-14 hold its value.
inline constexpr uint16_t kParamGiven = 0x8000;
inline constexpr uint16_t kParamValue = 0x7FFF;
inline constexpr int kMaxParams = 16;

// The pattern of AVATAR's repeat-pattern command is replayed from at most this many bytes; the
// work buffer is never smaller, whatever the window's width.
inline constexpr uint16_t kPatternMax = 32;
inline constexpr uint16_t kWorkBufferMin = 64;

} // namespace kxwinutl::emu

struct EmulationState {
    int16_t sEmulation;
    HVIO hOutput;
    uint16_t usTop, usLeft, usRows, usCols;
    uint16_t usCurRow, usCurCol;          // output coordinates, always inside the window
    uint16_t usRegionTop, usRegionBottom; // output rows, inclusive
    uint8_t chWork;                       // work cell: chWork, bAttr
    uint8_t bAttr;
    uint8_t fbSwitches; // IBM 3101 switches
    uint8_t fAutoWrap;
    uint8_t fConceal;
    uint8_t fInsert;
    uint8_t fOriginMode;
    uint8_t bCharsetG0, bCharsetG1;
    uint8_t fShiftOut;
    uint16_t usSavedRow, usSavedCol; // window-relative (row region-relative in origin mode)
    uint8_t fSavedOriginMode, bSavedCharsetG0, bSavedCharsetG1, fSavedShiftOut;
    uint8_t fScreenReverse;
    uint8_t* pLine;     // work buffer: cbLine bytes, at least usCols cells
    uint8_t* pTabStops; // usCols bytes, nonzero at a tab stop
    uint16_t usParamLast;
    uint16_t asParams[kxwinutl::emu::kMaxParams];
    const char* pszAnswerback;
    kxwinutl::emu::StateFn pfnState;
    PFNEMUSENDBYTE pfnSendByte;
    PFNEMUKBDMODE pfnKbdMode;
    PFNEMUSENDBYTE2 pfnSendByte2;
    PFNEMUKBDMODE2 pfnKbdMode2;
    PFNEMUSCROLLNOTIFY pfnScrollNotify;
    uintptr_t ulUser;
    uint8_t fReverseAttr;
    uint8_t fVT52;
    uint8_t fSavedReverseAttr, bSavedAttr;
    uint8_t fbKeyboard; // EMU_KBD_APPCURSOR, _NUMPAD, _VT52KEYS, _NEWLINEMODE
    uint16_t usReqParms;
    const char* pszPrinter;
    uint32_t hPrinter; // open printer file: descriptor + 1; 0 when closed
    uint16_t fbPrinter;
    uint8_t fTrackCursor;

    // Working fields of the engine.
    uint16_t cbLine;             // size of pLine in bytes
    uint16_t usCollected;        // bytes collected in pLine (printer controller,
                                 // AVATAR pattern)
    uint16_t usPatternLength;    // AVATAR pattern: bytes announced
    uint8_t bReplayDepth;        // AVATAR pattern replays running
    uint32_t ulReplayLeft;       // AVATAR: bytes the running replays may still feed
    uint8_t fPendingWrap;        // VT100: on the last column with the wrap pending:
                                 // the next printable byte goes to the next row
    uint32_t ulOutputGeneration; // the memory presentation space of hOutput for
    void* pWriteSpace;           // writing cells and for moving the cursor, where
    void* pCursorSpace;          // those slots hold the VIO calls; kept while the
                                 // handle table and slots have this generation
};

namespace kxwinutl::emu {

// Keyboard-mode bits as the four setters change them; the engine uses these when the
// application gave no keyboard-mode callback.
inline void setKbdBit(EmulationState* st, uint8_t bit, bool on)
{
    st->fbKeyboard = on ? uint8_t(st->fbKeyboard | bit) : uint8_t(st->fbKeyboard & ~bit);
}
inline void kbdSetCursorKey(EmulationState* st, bool application) { setKbdBit(st, EMU_KBD_APPCURSOR, application); }
inline void kbdSetKeyPad(EmulationState* st, bool numeric) { setKbdBit(st, EMU_KBD_NUMPAD, numeric); }
inline void kbdSetVT52Keys(EmulationState* st, bool vt52)
{
    setKbdBit(st, EMU_KBD_APPCURSOR, false);
    setKbdBit(st, EMU_KBD_VT52KEYS, vt52);
}
inline void kbdSetNewLine(EmulationState* st, bool newLine) { setKbdBit(st, EMU_KBD_NEWLINEMODE, newLine); }

} // namespace kxwinutl::emu
