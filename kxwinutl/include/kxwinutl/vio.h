/* Character-cell presentation spaces (VIO calls)
 *
 * Principles of operation. A presentation space is a grid of cells, each two bytes: the
 * character code (PC code page 437) followed by the attribute (low nibble foreground colour,
 * high nibble background colour). It has a cursor (position and type) and a mode (rows and
 * columns). VioCreatePS makes one in memory and returns its handle (1 and up); VioDestroyPS
 * frees it. Handle 0 names the process's own screen: when standard output is a terminal (and
 * the environment variable KXWINUTL_SCREEN is not "memory"), that terminal, sized as the
 * terminal is and kept in step with every write; otherwise a 25 x 80 memory screen of the
 * same kind (VioSetMode may resize it; on a terminal it accepts only the terminal's size).
 *
 * The calls keep the argument lists of the classic VIO interface, the handle always last:
 * rows and columns count from 0, lengths of cell strings are in bytes (two per cell), writes
 * and reads run on in row order and stop at the end of the presentation space. Every call
 * returns 0 for success or one of the VIO_ERROR_ codes below.
 *
 * A presentation space is used from one thread at a time; creating and destroying are safe
 * from any thread, but a handle must not be destroyed while another thread still uses it. */
#ifndef KXWINUTL_VIO_H
#define KXWINUTL_VIO_H

#include "kxwinutl/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint16_t HVIO;
typedef uint16_t HVPS;

#define VIO_ERROR_INVALID_PARMS 421
#define VIO_ERROR_ROW 358
#define VIO_ERROR_COL 359
#define VIO_ERROR_INVALID_HANDLE 436
#define VIO_ERROR_NO_MEMORY 8

/* Cursor type: start and end scan line, width, attribute (0xFFFF hides the cursor). */
typedef struct VIOCURSORINFO {
    uint16_t yStart;
    uint16_t cEnd;
    uint16_t cx;
    uint16_t attr;
} VIOCURSORINFO;

/* Mode: cb is the size of the record the caller fills in (at least up to row). */
typedef struct VIOMODEINFO {
    uint16_t cb;
    uint8_t fbType;
    uint8_t color;
    uint16_t col;
    uint16_t row;
    uint16_t hres;
    uint16_t vres;
} VIOMODEINFO;

/* Creates a presentation space of sDepth rows and sWidth columns (1 to 255 each), filled with
 * blanks in attribute 7; sFormat 0 and sAttrs 1 (one attribute byte per cell) only. */
KXWINUTL_API uint16_t VioCreatePS(HVPS* phvps, int16_t sDepth, int16_t sWidth, int16_t sFormat, int16_t sAttrs,
                                  HVPS hvpsReserved);
KXWINUTL_API uint16_t VioDestroyPS(HVPS hvps);

/* Address and length in bytes of the cell buffer (length capped at 65535). */
KXWINUTL_API uint16_t VioGetBuf(void** ppLVB, uint16_t* pcbLVB, HVIO hvio);
/* Shows cbLength bytes of the buffer from offset offLVB (a memory space has nothing to show). */
KXWINUTL_API uint16_t VioShowBuf(uint16_t offLVB, uint16_t cbLength, HVIO hvio);
KXWINUTL_API uint16_t VioGetCurPos(uint16_t* pusRow, uint16_t* pusColumn, HVIO hvio);
KXWINUTL_API uint16_t VioSetCurPos(uint16_t usRow, uint16_t usColumn, HVIO hvio);
KXWINUTL_API uint16_t VioGetCurType(VIOCURSORINFO* pvioCursorInfo, HVIO hvio);
KXWINUTL_API uint16_t VioSetCurType(VIOCURSORINFO* pvioCursorInfo, HVIO hvio);
/* Fills col and row (and the rest as far as cb reaches). */
KXWINUTL_API uint16_t VioGetMode(VIOMODEINFO* pvioModeInfo, HVIO hvio);
/* Handle 0 only: gives the screen row x col cells, keeping the top-left contents. */
KXWINUTL_API uint16_t VioSetMode(VIOMODEINFO* pvioModeInfo, HVIO hvio);
/* Reads cells (or only their characters) from (usRow, usColumn); *pcb is cut to what exists. */
KXWINUTL_API uint16_t VioReadCellStr(uint8_t* pchCellStr, uint16_t* pcb, uint16_t usRow, uint16_t usColumn, HVIO hvio);
KXWINUTL_API uint16_t VioReadCharStr(uint8_t* pchCharStr, uint16_t* pcb, uint16_t usRow, uint16_t usColumn, HVIO hvio);
KXWINUTL_API uint16_t VioWrtCellStr(const uint8_t* pchCellStr, uint16_t cb, uint16_t usRow, uint16_t usColumn,
                                    HVIO hvio);
KXWINUTL_API uint16_t VioWrtCharStr(const uint8_t* pchStr, uint16_t cb, uint16_t usRow, uint16_t usColumn, HVIO hvio);
/* Writes the one cell pCell usTimes times from (usRow, usColumn) on. */
KXWINUTL_API uint16_t VioWrtNCell(const uint8_t* pCell, uint16_t usTimes, uint16_t usRow, uint16_t usColumn, HVIO hvio);
/* Scroll the rectangle (inclusive; 0xFFFF or beyond the space means its last row/column) by
 * cbLines, filling the freed cells with pCell; cbLines at least the rectangle's height (width
 * for left and right) clears it. */
KXWINUTL_API uint16_t VioScrollUp(uint16_t usTopRow, uint16_t usLeftCol, uint16_t usBotRow, uint16_t usRightCol,
                                  uint16_t cbLines, const uint8_t* pCell, HVIO hvio);
KXWINUTL_API uint16_t VioScrollDn(uint16_t usTopRow, uint16_t usLeftCol, uint16_t usBotRow, uint16_t usRightCol,
                                  uint16_t cbLines, const uint8_t* pCell, HVIO hvio);
KXWINUTL_API uint16_t VioScrollLf(uint16_t usTopRow, uint16_t usLeftCol, uint16_t usBotRow, uint16_t usRightCol,
                                  uint16_t cbCol, const uint8_t* pCell, HVIO hvio);
KXWINUTL_API uint16_t VioScrollRt(uint16_t usTopRow, uint16_t usLeftCol, uint16_t usBotRow, uint16_t usRightCol,
                                  uint16_t cbCol, const uint8_t* pCell, HVIO hvio);

/* The shapes of the calls, for tables of them (the emulation engine's output functions). */
typedef uint16_t (*PFNVIOGETBUF)(void**, uint16_t*, HVIO);
typedef uint16_t (*PFNVIOSHOWBUF)(uint16_t, uint16_t, HVIO);
typedef uint16_t (*PFNVIOGETCURPOS)(uint16_t*, uint16_t*, HVIO);
typedef uint16_t (*PFNVIOSETCURPOS)(uint16_t, uint16_t, HVIO);
typedef uint16_t (*PFNVIOCURTYPE)(VIOCURSORINFO*, HVIO);
typedef uint16_t (*PFNVIOMODE)(VIOMODEINFO*, HVIO);
typedef uint16_t (*PFNVIOREADSTR)(uint8_t*, uint16_t*, uint16_t, uint16_t, HVIO);
typedef uint16_t (*PFNVIOWRTCELLSTR)(const uint8_t*, uint16_t, uint16_t, uint16_t, HVIO);
typedef uint16_t (*PFNVIOSCROLL)(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, const uint8_t*, HVIO);
typedef uint16_t (*PFNVIOWRTNCELL)(const uint8_t*, uint16_t, uint16_t, uint16_t, HVIO);

#ifdef __cplusplus
}
#endif

#endif
