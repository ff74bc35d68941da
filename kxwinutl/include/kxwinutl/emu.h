/* Terminal emulation engine and keyboard translation
 *
 * Principles of operation. An application creates one emulation per connection with
 * EmuInitEmulation or EmuInitEmulation2, naming the rectangle of an output (the emulation
 * window) in which it works, and hands every byte received from the host to EmuPutChar. The
 * engine keeps cursor, attributes, scrolling region and parser state in its own record (the
 * application only holds the pointer) and draws through a process-wide table of sixteen output
 * functions shaped like the VIO calls of vio.h; by default the table holds those calls, so an
 * emulation draws into the presentation space whose handle it was given. EmuRegisterVioFn puts
 * other functions (window adapters) into the table. Answers the host asks for go back through
 * the application's host-output callback, one byte per call; without one they are dropped.
 *
 * Emulations: 0 "TTY", 1 "ANSI-BBS", 2 "ANSI-EXT", 3 "VT100" (with VT52 mode), 4 "IBM 3101",
 * 5 "AVATAR". Positions given to and reported by the calls are window-relative unless a call
 * says otherwise. Statuses: 0 success, 87 invalid handle or parameter, 122 buffer too small
 * (the length then holds the size needed).
 *
 * Keyboard translation: EmuGetKbdXlat gives the string the current emulation sends for a key
 * (character code and scan code as the keyboard reports them); the VT100 keyboard modes live in
 * the record and are changed by the host, or by the application through the four setters when
 * it gave a keyboard-mode callback.
 *
 * Threads: one emulation is driven from one thread at a time. The output-function table and
 * the VT default attribute are process-wide and shared by all emulations. */
#ifndef KXWINUTL_EMU_H
#define KXWINUTL_EMU_H

#include "kxwinutl/export.h"
#include "kxwinutl/vio.h"

#ifdef __cplusplus
extern "C" {
#endif

#define EMU_TTY 0
#define EMU_ANSIBBS 1
#define EMU_ANSIEXT 2
#define EMU_VT100 3
#define EMU_IBM3101 4
#define EMU_AVATAR 5

/* Codes of the keyboard-mode callback. */
#define EMU_KBD_KEYPAD 0    /* value 0 application keypad, 1 numeric keypad */
#define EMU_KBD_CURSORKEY 1 /* value 1 application cursor keys */
#define EMU_KBD_VT52 2      /* value 1 VT52 key tables */
#define EMU_KBD_NEWLINE 3   /* value 1 Enter should send CR LF */
#define EMU_KBD_REQPARMS 4  /* the host asked for the line parameters (EmuDecReqParms) */

/* Keyboard mode bits of the record. */
#define EMU_KBD_APPCURSOR 0x01
#define EMU_KBD_NUMPAD 0x02
#define EMU_KBD_VT52KEYS 0x04
#define EMU_KBD_NEWLINEMODE 0x08

typedef struct EmulationState EmulationState;

typedef void (*PFNEMUSENDBYTE)(uint8_t bByte);
typedef void (*PFNEMUKBDMODE)(uint16_t usCode, uint16_t usValue);
typedef void (*PFNEMUSENDBYTE2)(uint8_t bByte, uintptr_t ulUser);
typedef void (*PFNEMUKBDMODE2)(uint16_t usCode, uint16_t usValue, uintptr_t ulUser);
/* Called with output coordinates before rows scroll off the top of the region and before the
 * window is cleared. */
typedef void (*PFNEMUSCROLLNOTIFY)(uint16_t usRow, uint16_t usCol, uint16_t usRows, uint16_t usCols, uintptr_t ulUser);
/* Any output function, cast to the shape of its slot (PFNVIO... in vio.h) when called. */
typedef void (*PFNEMUVIO)(void);

/* The callbacks of EmuInitEmulation2, any of them null. */
typedef struct EmuCallbacks {
    PFNEMUSENDBYTE2 pfnSendByte;
    PFNEMUKBDMODE2 pfnKbdMode;
    PFNEMUSCROLLNOTIFY pfnScrollNotify;
} EmuCallbacks;

/* Creates an emulation over rows x columns cells at (usTop, usLeft) of output hOutput, resets
 * it and takes the output's cursor. Null for an emulation number above 5, an empty window, a
 * window that does not fit on screen handle 0, or no memory. */
KXWINUTL_API EmulationState* EmuInitEmulation(uint16_t usTop, uint16_t usLeft, uint16_t usRows, uint16_t usCols,
                                              int16_t sEmulation, PFNEMUSENDBYTE pfnSendByte, PFNEMUKBDMODE pfnKbdMode,
                                              HVIO hOutput);
/* As EmuInitEmulation with the second-form callbacks, which get ulUser with every call. */
KXWINUTL_API EmulationState* EmuInitEmulation2(uint16_t usTop, uint16_t usLeft, uint16_t usRows, uint16_t usCols,
                                               int16_t sEmulation, const EmuCallbacks* pCallbacks, HVIO hOutput,
                                               uintptr_t ulUser);
/* Frees the record and its buffers (and closes a printer file it holds). Null: nothing. */
KXWINUTL_API void EmuCloseEmulation(EmulationState* pEmu);
/* Switches to another emulation and resets. 1, or 0 for an invalid number (nothing changes). */
KXWINUTL_API uint16_t EmuSetEmulation(EmulationState* pEmu, int16_t sEmulation);
/* Moves or resizes the emulation window. 1, or 0 for an invalid window (nothing changes). */
KXWINUTL_API uint16_t EmuSetEmulationWindow(EmulationState* pEmu, uint16_t usTop, uint16_t usLeft, uint16_t usRows,
                                            uint16_t usCols);
/* Hands one received byte to the parser. */
KXWINUTL_API void EmuPutChar(EmulationState* pEmu, uint8_t bByte);
/* Hands cb received bytes to the parser, as cb calls of EmuPutChar would; faster on runs of
 * printable characters. */
KXWINUTL_API void EmuPutString(EmulationState* pEmu, const uint8_t* pbBytes, uint32_t cb);
KXWINUTL_API int16_t EmuQueryEmulation(EmulationState* pEmu);
KXWINUTL_API uint16_t EmuCurEmulation(EmulationState* pEmu, int16_t* psEmulation);
KXWINUTL_API uint16_t EmuEnumEmulations(void);
/* Name of emulation sEmulation: *pcbLength 0 only asks for the size (name length + 1); 87 for
 * a number above 5 or a null buffer, 122 when *pcbLength is too small. */
KXWINUTL_API uint16_t EmuGetName(int16_t sEmulation, uint16_t* pcbLength, char* pszBuffer);
KXWINUTL_API uint16_t EmuGetCurName(EmulationState* pEmu, uint16_t* pcbLength, char* pszBuffer);
/* Answer-back string sent on ENQ (VT100); the caller keeps the storage. */
KXWINUTL_API void EmuSetEnqString(EmulationState* pEmu, const char* pszAnswerback);
/* Window-relative cursor position; -1 keeps that coordinate. 1 when set, 0 when refused. */
KXWINUTL_API uint16_t EmuSetCurs(EmulationState* pEmu, int16_t sRow, int16_t sCol);
/* Cursor in output coordinates; either pointer may be null. */
KXWINUTL_API void EmuGetCurs(EmulationState* pEmu, uint16_t* pusRow, uint16_t* pusCol);
KXWINUTL_API void EmuClrHome(EmulationState* pEmu);
KXWINUTL_API void EmuShowBuf(EmulationState* pEmu);
/* Sets whether the output cursor follows the emulation's cursor; returns the old setting. */
KXWINUTL_API uint16_t EmuCurUpdate(EmulationState* pEmu, uint16_t fTrack);
/* Sets the process-wide VT default attribute (0xFFFF: none, meaning 7); returns the old one. */
KXWINUTL_API uint16_t EmuVTDfltAttr(uint16_t usAttr);
/* Puts pfn into output slot usSlot (0-15); null restores the VIO call. 87 for a bad slot. */
KXWINUTL_API uint16_t EmuRegisterVioFn(uint16_t usSlot, PFNEMUVIO pfn);
/* IBM 3101 only: automatic new line, CR adds LF, LF scrolls, turnaround 0 ETX 1 CR 2 EOT 3 DC3. */
KXWINUTL_API void EmuSet3101Switches(EmulationState* pEmu, uint16_t fAutoWrap, uint16_t fCrLf, uint16_t fLfScroll,
                                     uint16_t usTurnaround);
/* Line parameters for the VT100 parameter report: speed in bit/s, parity 1 odd 2 even. */
KXWINUTL_API void EmuDecReqParms(EmulationState* pEmu, uint32_t ulSpeed, uint16_t usParity, uint16_t usDataBits);
/* VT100 printer file name (caller's storage) or null; 0, or 0xFFFF when not VT100 or when the
 * file cannot be opened. */
KXWINUTL_API uint16_t EmuSetVT100Printer(EmulationState* pEmu, const char* pszPrinter);

/* Keyboard translation: the string for a key, handed over as EmuGetName hands over a name;
 * 0xFFFF when the key has no string in the current emulation and mode. */
KXWINUTL_API uint16_t EmuGetKbdXlat(EmulationState* pEmu, uint8_t chChar, uint8_t chScan, uint16_t* pcbLength,
                                    char* pBuffer);
/* Keyboard-mode setters; each returns 0. */
KXWINUTL_API uint16_t EmuSetVT100CursorKey(EmulationState* pEmu, uint16_t fApplication);
KXWINUTL_API uint16_t EmuSetVT100KeyPad(EmulationState* pEmu, uint16_t fNumeric);
KXWINUTL_API uint16_t EmuSetVT52CursorKey(EmulationState* pEmu, uint16_t fVT52);
KXWINUTL_API uint16_t EmuSetKbdNewLine(EmulationState* pEmu, uint16_t fNewLine);

#ifdef __cplusplus
}
#endif

#endif
