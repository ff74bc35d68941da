// Cells of a window: writing strings and cells, reading them back, scrolling, TTY output.
#include "emu/engine.h"
#include "vdo/manager.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace kxwinutl::vdo;

namespace {

// Writes the characters of psz from (row, col) on, with attribute attr or (attr < 0) keeping
// each cell's attribute.
uint32_t writeString(uint16_t hwnd, const char* psz, uint32_t row, uint32_t col, int attr)
{
    Lock lock(manager().mutex);
    DisplayObject* o = window(hwnd);
    if (!o || !psz)
        return 0;
    size_t room = cellsFrom(o, row, col), ix = size_t(row) * o->ulCols + col;
    size_t n = std::min(std::strlen(psz), room);
    std::vector<uint8_t> cells(n * 2);
    for (size_t i = 0; i < n; ++i) {
        cells[i * 2] = uint8_t(psz[i]);
        cells[i * 2 + 1] = attr < 0 ? o->pCells[(ix + i) * 2 + 1] : uint8_t(attr);
    }
    return writeCells(o, ix, cells.data(), n);
}

// Changes byte `part` (0 character, 1 attribute) of count cells to value.
uint32_t writeNPart(uint16_t hwnd, int part, uint8_t value, uint32_t count, uint32_t row, uint32_t col)
{
    Lock lock(manager().mutex);
    DisplayObject* o = window(hwnd);
    if (!o)
        return 0;
    size_t n = std::min<size_t>(count, cellsFrom(o, row, col)), ix = size_t(row) * o->ulCols + col;
    std::vector<uint8_t> cells(o->pCells + ix * 2, o->pCells + (ix + n) * 2);
    for (size_t i = 0; i < n; ++i)
        cells[i * 2 + part] = value;
    return writeCells(o, ix, cells.data(), n);
}

void setChar(DisplayObject* o, uint32_t row, uint32_t col, uint8_t ch)
{
    size_t ix = size_t(row) * o->ulCols + col;
    const uint8_t cell[2] = {ch, o->pCells[ix * 2 + 1]};
    writeCells(o, ix, cell, 1);
}

// Next row for a line feed or a wrap; on the last row the window scrolls and the row stays.
void nextRow(uint16_t hwnd, DisplayObject* o, uint32_t& row)
{
    if (row + 1 < o->ulRows)
        ++row;
    else
        VdoScrollWindowUp(hwnd, nullptr, 1);
}

void tab(DisplayObject* o, uint32_t row, uint32_t& col)
{
    do {
        setChar(o, row, col, ' ');
        ++col;
    } while (col % 8 != 0 && col < o->ulCols);
}

} // namespace

extern "C" {

KXWINUTL_API uint32_t VdoWindowWrtCharStr(uint16_t hwnd, const char* psz, uint32_t ulRow, uint32_t ulCol)
{
    return writeString(hwnd, psz, ulRow, ulCol, -1);
}

KXWINUTL_API uint32_t VdoWindowWrtCharStrAtt(uint16_t hwnd, const char* psz, uint32_t ulRow, uint32_t ulCol,
                                             uint8_t bAttr)
{
    return writeString(hwnd, psz, ulRow, ulCol, bAttr);
}

KXWINUTL_API uint32_t VdoWindowWrtCellStr(uint16_t hwnd, const uint8_t* pCells, uint32_t ulCount, uint32_t ulRow,
                                          uint32_t ulCol)
{
    Lock lock(manager().mutex);
    DisplayObject* o = window(hwnd);
    if (!o || !pCells)
        return 0;
    size_t n = std::min<size_t>(ulCount, cellsFrom(o, ulRow, ulCol));
    return writeCells(o, size_t(ulRow) * o->ulCols + ulCol, pCells, n);
}

KXWINUTL_API uint32_t VdoWindowWrtNCell(uint16_t hwnd, const uint8_t* pCell, uint32_t ulCount, uint32_t ulRow,
                                        uint32_t ulCol)
{
    Lock lock(manager().mutex);
    DisplayObject* o = window(hwnd);
    if (!o || !pCell)
        return 0;
    size_t n = std::min<size_t>(ulCount, cellsFrom(o, ulRow, ulCol));
    std::vector<uint8_t> cells(n * 2);
    for (size_t i = 0; i < n; ++i) {
        cells[i * 2] = pCell[0];
        cells[i * 2 + 1] = pCell[1];
    }
    return writeCells(o, size_t(ulRow) * o->ulCols + ulCol, cells.data(), n);
}

KXWINUTL_API uint32_t VdoWindowWrtNAttr(uint16_t hwnd, uint8_t bAttr, uint32_t ulCount, uint32_t ulRow, uint32_t ulCol)
{
    return writeNPart(hwnd, 1, bAttr, ulCount, ulRow, ulCol);
}

KXWINUTL_API uint32_t VdoWindowWrtNChar(uint16_t hwnd, uint8_t ch, uint32_t ulCount, uint32_t ulRow, uint32_t ulCol)
{
    return writeNPart(hwnd, 0, ch, ulCount, ulRow, ulCol);
}

KXWINUTL_API uint16_t VdoWindowReadCellStr(uint16_t hwnd, uint8_t* pBuf, uint32_t* pulLength, uint32_t ulRow,
                                           uint32_t ulCol)
{
    Lock lock(manager().mutex);
    DisplayObject* o = window(hwnd);
    if (!o)
        return VDO_ERROR_INVALID_HANDLE;
    if (!pBuf || !pulLength)
        return 0;
    size_t bytes = std::min<size_t>(*pulLength & ~1u, cellsFrom(o, ulRow, ulCol) * 2);
    std::memcpy(pBuf, o->pCells + (size_t(ulRow) * o->ulCols + ulCol) * 2, bytes);
    *pulLength = uint32_t(bytes);
    return 0;
}

KXWINUTL_API uint16_t VdoWindowReadCharStr(uint16_t hwnd, uint8_t* pBuf, uint32_t* pulLength, uint32_t ulRow,
                                           uint32_t ulCol)
{
    Lock lock(manager().mutex);
    DisplayObject* o = window(hwnd);
    if (!o)
        return VDO_ERROR_INVALID_HANDLE;
    if (!pBuf || !pulLength)
        return 0;
    size_t n = std::min<size_t>(*pulLength, cellsFrom(o, ulRow, ulCol));
    const uint8_t* p = o->pCells + (size_t(ulRow) * o->ulCols + ulCol) * 2;
    for (size_t i = 0; i < n; ++i)
        pBuf[i] = p[i * 2];
    *pulLength = uint32_t(n);
    return 0;
}

KXWINUTL_API uint16_t VdoScrollWindowUp(uint16_t hwnd, const uint8_t* pCell, uint32_t ulLines)
{
    Lock lock(manager().mutex);
    DisplayObject* o = window(hwnd);
    if (!o)
        return VDO_ERROR_INVALID_HANDLE;
    const uint8_t fill[2] = {o->chFill, o->bFillAttr};
    if (!pCell)
        pCell = fill;
    if (ulLines == 0)
        return 0;
    if (ulLines < o->ulRows) {
        uint32_t kept = o->ulRows - ulLines;
        VdoWindowWrtCellStr(hwnd, o->pCells + size_t(ulLines) * o->ulCols * 2, kept * o->ulCols, 0, 0);
        VdoWindowWrtNCell(hwnd, pCell, ulLines * o->ulCols, kept, 0);
    } else {
        VdoWindowWrtNCell(hwnd, pCell, uint32_t(cellCount(o)), 0, 0);
    }
    return 0;
}

KXWINUTL_API uint32_t VdoWindowWrtTTYAtPos(uint16_t hwnd, const char* psz, uint32_t ulRow, uint32_t ulCol)
{
    Lock lock(manager().mutex);
    DisplayObject* o = window(hwnd);
    if (!o || !psz)
        return 0;
    uint32_t written = 0, row = ulRow, col = ulCol;
    for (const char* p = psz; *p && row < o->ulRows; ++p) {
        if (col >= o->ulCols) { // the previous character filled the row: wrap now
            col = 0;
            nextRow(hwnd, o, row);
        }
        switch (uint8_t ch = uint8_t(*p)) {
        case 7:
            kxwinutl::emu::beep(); // the bell of the emulations: BEL to a terminal
            break;
        case 8:
            if (col > 0)
                --col;
            break;
        case 9: tab(o, row, col); break;
        case 10: nextRow(hwnd, o, row); break;
        case 13: col = 0; break;
        default:
            setChar(o, row, col, ch);
            ++col;
            ++written;
        }
    }
    o->ulCurRow = row;
    o->ulCurCol = col;
    return written;
}

KXWINUTL_API uint32_t VdoWindowWrtTTY(uint16_t hwnd, const char* psz)
{
    Lock lock(manager().mutex);
    DisplayObject* o = window(hwnd);
    if (!o)
        return 0;
    return VdoWindowWrtTTYAtPos(hwnd, psz, o->ulCurRow, o->ulCurCol);
}

} // extern "C"
