/* Text windows on a character screen (Vdo calls)
 *
 * Principles of operation. A small window manager for a full-screen character display (a VIO
 * handle, usually 0: the process's screen). The screen is divided into overlapping windows,
 * each a display object: a private buffer of cells (character code, attribute) with a position
 * on the screen, a cursor and a fill cell. Programs write into a window's buffer; a refresh
 * brings the changed and visible cells to the screen. Every screen cell keeps a stack of the
 * windows lying on it (one stacking entry per window cell: the window directly above and the
 * one directly below), so that showing, hiding, raising, moving and resizing a window restore
 * the cells underneath without redrawing everything.
 *
 * The primal object (handle 0) covers the whole screen and starts with a copy of what the
 * screen showed at VdoInitialize; every other window lies above it. Windows are named by
 * 16-bit handles; closed handles are reused, lowest first. Coordinates passed to the window
 * calls are relative to the window. Status calls return 0 or 87 (a handle that names no
 * window); write calls return the count of cells written (0 for a bad handle or null data).
 *
 * Windows stay inside the screen. VdoCreateWindow pulls a top-left corner beyond the screen's
 * last row or column back onto it and cuts the rows and columns that would pass the screen's
 * bottom or right edge; VdoSetWindowSize cuts the new size the same way. The window's buffer
 * then has the cut size (VdoQueryWindowRows/Cols report it), never a part hidden off-screen.
 * VdoSetWindowPos refuses (result 0) a place where the window would pass an edge; VdoMoveWindow
 * does not move past one.
 *
 * TTY output: bell, backspace (stays at column 0 when already there), tab (always at least one
 * column, to the next multiple of 8 or the row's end), line feed (scrolls on the last row),
 * carriage return; every other byte is written as a character. Hiding a hidden window does
 * nothing; showing a shown window raises it.
 *
 * Threads: every call takes the manager's recursive mutex, so any thread may write into
 * windows while another refreshes. */
#ifndef KXWINUTL_VDO_H
#define KXWINUTL_VDO_H

#include "kxwinutl/export.h"
#include "kxwinutl/vio.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VDO_ERROR_INVALID_HANDLE 87
#define VDO_ERROR_NOT_SUPPORTED 120

/* One window cell's place in the stack of its screen cell: the window directly above (0: the
 * cell is visible) and the window directly below. */
typedef struct VdoStackEntry {
    uint16_t usAbove;
    uint16_t usBelow;
} VdoStackEntry;

typedef struct DisplayObject {
    uint32_t ulRows;
    uint32_t ulCols;
    uint32_t ulTop;           /* screen row of the object's row 0 */
    uint32_t ulLeft;          /* screen column of the object's column 0 */
    int32_t fChanged;         /* some cell changed since the last display */
    int32_t fStackTouched;    /* scratch mark of VdoShowWindow */
    uint8_t chFill;           /* fill cell: character ... */
    uint8_t bFillAttr;        /* ... and attribute */
    int32_t fTakesCursor;     /* showing the window makes it the cursor window */
    VIOCURSORINFO CursorType; /* attr 0xFFFF: hidden */
    uint32_t ulCurRow;
    uint32_t ulCurCol;
    uint8_t* pCells;       /* ulRows x ulCols cells of two bytes, row after row */
    uint8_t* pChanged;     /* one byte per cell: 1 = write at the next display */
    VdoStackEntry* pStack; /* one entry per cell */
} DisplayObject;

/* Manager and objects. */
KXWINUTL_API DisplayObject* VdoInitialize(HVIO hvio);
KXWINUTL_API DisplayObject* VdoCreatePrimalObject(HVIO hvio);
KXWINUTL_API DisplayObject* VdoGetPrimalObject(void);
KXWINUTL_API void VdoTerminate(void);
KXWINUTL_API uint32_t VdoQueryScreenRows(void);
KXWINUTL_API uint32_t VdoQueryScreenCols(void);
/* Null for 0 rows or columns. With pObj: clears it and allocates the arrays separately. */
KXWINUTL_API DisplayObject* VdoCreateDisplayObject(DisplayObject* pObj, uint32_t ulRows, uint32_t ulCols,
                                                   uint8_t bFillAttr, uint8_t chFill);
/* fWhole: frees an object made in one block; else frees the arrays and clears the record. */
KXWINUTL_API uint16_t VdoFreeDisplayObject(DisplayObject* pObj, int32_t fWhole);
KXWINUTL_API void VdoDisplayObject(DisplayObject* pObj);
KXWINUTL_API void VdoDisplayObjectLine(DisplayObject* pObj, uint32_t ulRow, uint32_t ulCol, uint32_t ulCount);
/* Lowest free slot from 1 up, growing the table when none is free; hold the mutex (any Vdo
 * call made by the same thread keeps it only for its own length). */
KXWINUTL_API uint16_t VdoGetAvailableHandle(void);

/* Windows. */
KXWINUTL_API uint16_t VdoCreateWindow(uint32_t ulRows, uint32_t ulCols, uint32_t ulTop, uint32_t ulLeft,
                                      int32_t fTakesCursor);
KXWINUTL_API uint16_t VdoShowWindow(uint16_t hwnd, int32_t fRefresh);
KXWINUTL_API uint16_t VdoHideWindow(uint16_t hwnd, int32_t fRefresh);
KXWINUTL_API uint16_t VdoCloseWindow(uint16_t hwnd);
KXWINUTL_API uint16_t VdoIsWindowOnTop(uint16_t hwnd);
KXWINUTL_API uint16_t VdoSetWindowOnTop(uint16_t hwnd);
/* usDirection: 0 up, 1 right, 2 down, 3 left. */
KXWINUTL_API uint16_t VdoMoveWindow(uint16_t hwnd, uint16_t usDirection);
KXWINUTL_API uint16_t VdoSetWindowPos(uint16_t hwnd, uint32_t ulTop, uint32_t ulLeft);
KXWINUTL_API uint16_t VdoSetWindowSize(uint16_t hwnd, uint32_t ulRows, uint32_t ulCols);
KXWINUTL_API uint16_t VdoSetWindowDefaultCell(uint16_t hwnd, uint8_t chFill, uint8_t bAttr);
KXWINUTL_API uint16_t VdoRefreshWindow(uint16_t hwnd);
KXWINUTL_API uint16_t VdoRefreshScreen(void);
/* The window's object (null for a bad handle); valid until the window is resized or closed. */
KXWINUTL_API DisplayObject* VdoQueryWindowObject(uint16_t hwnd);

/* Cells of a window. */
KXWINUTL_API uint32_t VdoWindowWrtCharStr(uint16_t hwnd, const char* psz, uint32_t ulRow, uint32_t ulCol);
KXWINUTL_API uint32_t VdoWindowWrtCharStrAtt(uint16_t hwnd, const char* psz, uint32_t ulRow, uint32_t ulCol,
                                             uint8_t bAttr);
KXWINUTL_API uint32_t VdoWindowWrtCellStr(uint16_t hwnd, const uint8_t* pCells, uint32_t ulCount, uint32_t ulRow,
                                          uint32_t ulCol);
KXWINUTL_API uint32_t VdoWindowWrtNCell(uint16_t hwnd, const uint8_t* pCell, uint32_t ulCount, uint32_t ulRow,
                                        uint32_t ulCol);
KXWINUTL_API uint32_t VdoWindowWrtNAttr(uint16_t hwnd, uint8_t bAttr, uint32_t ulCount, uint32_t ulRow, uint32_t ulCol);
KXWINUTL_API uint32_t VdoWindowWrtNChar(uint16_t hwnd, uint8_t ch, uint32_t ulCount, uint32_t ulRow, uint32_t ulCol);
/* *pulLength in bytes (two per cell), cut to what is left of the window from there. */
KXWINUTL_API uint16_t VdoWindowReadCellStr(uint16_t hwnd, uint8_t* pBuf, uint32_t* pulLength, uint32_t ulRow,
                                           uint32_t ulCol);
KXWINUTL_API uint16_t VdoWindowReadCharStr(uint16_t hwnd, uint8_t* pBuf, uint32_t* pulLength, uint32_t ulRow,
                                           uint32_t ulCol);
/* pCell null: the window's fill cell. */
KXWINUTL_API uint16_t VdoScrollWindowUp(uint16_t hwnd, const uint8_t* pCell, uint32_t ulLines);
KXWINUTL_API uint32_t VdoWindowWrtTTYAtPos(uint16_t hwnd, const char* psz, uint32_t ulRow, uint32_t ulCol);
KXWINUTL_API uint32_t VdoWindowWrtTTY(uint16_t hwnd, const char* psz);

/* Cursor. */
KXWINUTL_API uint16_t VdoWindowSetCursorWindow(uint16_t hwnd);
KXWINUTL_API uint16_t VdoWindowGetCursorWindow(void);
KXWINUTL_API uint16_t VdoWindowSetCursor(uint16_t hwnd, int32_t fTakesCursor);
KXWINUTL_API uint16_t VdoWindowGetCursor(uint16_t hwnd, int32_t* pfTakesCursor);
KXWINUTL_API uint16_t VdoWindowSetCursorType(uint16_t hwnd, const VIOCURSORINFO* pType);
KXWINUTL_API uint16_t VdoWindowGetCursorType(uint16_t hwnd, VIOCURSORINFO* pType);
KXWINUTL_API uint16_t VdoWindowSetCursorDfltType(const VIOCURSORINFO* pType);
KXWINUTL_API uint16_t VdoWindowGetCursorDfltType(VIOCURSORINFO* pType);
KXWINUTL_API uint16_t VdoWindowSetCursorPos(uint16_t hwnd, uint32_t ulRow, uint32_t ulCol);
KXWINUTL_API uint16_t VdoWindowGetCursorPos(uint16_t hwnd, uint32_t* pulRow, uint32_t* pulCol);

/* Nonzero: the emulations' sixteen output functions draw into windows (the emulation's output
 * handle is a window handle); 0: they draw through the VIO calls again. */
KXWINUTL_API uint16_t VdoRegisterAtermio(int32_t fRegister);

#ifdef __cplusplus
}
#endif

#endif
