// VIO calls on presentation spaces in memory: reading, writing and scrolling cells.
#include "vio/presentation_space.h"
#include "vio/terminal_screen.h"

#include <algorithm>
#include <cstring>

using kxwinutl::vio::find;
using kxwinutl::vio::PresentationSpace;

namespace {

// Handle 0 on a terminal: brings the cells written in step there.
void showOnTerminal(HVIO hvio, PresentationSpace& ps, uint16_t row, uint16_t col, size_t count)
{
    if (hvio == 0 && kxwinutl::vio::terminalAttached())
        kxwinutl::vio::syncCells(ps, row, col, count);
}

// Cells left in the space from (row, col) in row order, or 0 when the position is outside.
size_t cellsFrom(const PresentationSpace& ps, uint16_t row, uint16_t col)
{
    return ps.cellCount() - (size_t(row) * ps.cols + col);
}

uint16_t checkPosition(const PresentationSpace* ps, uint16_t row, uint16_t col)
{
    if (!ps)
        return VIO_ERROR_INVALID_HANDLE;
    if (row >= ps->rows)
        return VIO_ERROR_ROW;
    if (col >= ps->cols)
        return VIO_ERROR_COL;
    return 0;
}

struct Rect {
    uint16_t top, left, bottom, right;
};

// Clamps a scroll rectangle to the space; false when nothing of it lies inside.
bool clampRect(const PresentationSpace& ps, Rect& r)
{
    r.bottom = std::min<uint16_t>(r.bottom, uint16_t(ps.rows - 1));
    r.right = std::min<uint16_t>(r.right, uint16_t(ps.cols - 1));
    return r.top <= r.bottom && r.left <= r.right;
}

void fillRow(PresentationSpace& ps, uint16_t row, uint16_t left, uint16_t count, const uint8_t* cell)
{
    uint8_t* p = ps.cellAt(row, left);
    for (uint16_t i = 0; i < count; ++i, p += 2) {
        p[0] = cell[0];
        p[1] = cell[1];
    }
}

void copyRowSegment(PresentationSpace& ps, uint16_t to, uint16_t from, uint16_t left, uint16_t width)
{
    std::memmove(ps.cellAt(to, left), ps.cellAt(from, left), size_t(width) * 2);
}

using ScrollFn = void (*)(PresentationSpace&, const Rect&, uint16_t, const uint8_t*);

void scrollUp(PresentationSpace& ps, const Rect& r, uint16_t n, const uint8_t* cell)
{
    uint16_t height = uint16_t(r.bottom - r.top + 1), width = uint16_t(r.right - r.left + 1);
    n = std::min(n, height);
    if (width == ps.cols && n < height)
        std::memmove(ps.cellAt(r.top, 0), ps.cellAt(uint16_t(r.top + n), 0), size_t(height - n) * ps.cols * 2);
    else
        for (uint16_t row = r.top; row + n <= r.bottom; ++row)
            copyRowSegment(ps, row, uint16_t(row + n), r.left, width);
    for (uint16_t row = uint16_t(r.bottom - n + 1); row <= r.bottom; ++row)
        fillRow(ps, row, r.left, width, cell);
}

void scrollDown(PresentationSpace& ps, const Rect& r, uint16_t n, const uint8_t* cell)
{
    uint16_t height = uint16_t(r.bottom - r.top + 1), width = uint16_t(r.right - r.left + 1);
    n = std::min(n, height);
    if (width == ps.cols && n < height)
        std::memmove(ps.cellAt(uint16_t(r.top + n), 0), ps.cellAt(r.top, 0), size_t(height - n) * ps.cols * 2);
    else
        for (int row = r.bottom; row - n >= r.top; --row)
            copyRowSegment(ps, uint16_t(row), uint16_t(row - n), r.left, width);
    for (uint16_t row = r.top; row < r.top + n; ++row)
        fillRow(ps, row, r.left, width, cell);
}

void scrollLeft(PresentationSpace& ps, const Rect& r, uint16_t n, const uint8_t* cell)
{
    uint16_t width = uint16_t(r.right - r.left + 1);
    n = std::min(n, width);
    for (uint16_t row = r.top; row <= r.bottom; ++row) {
        std::memmove(ps.cellAt(row, r.left), ps.cellAt(row, uint16_t(r.left + n)), size_t(width - n) * 2);
        fillRow(ps, row, uint16_t(r.right - n + 1), n, cell);
    }
}

void scrollRight(PresentationSpace& ps, const Rect& r, uint16_t n, const uint8_t* cell)
{
    uint16_t width = uint16_t(r.right - r.left + 1);
    n = std::min(n, width);
    for (uint16_t row = r.top; row <= r.bottom; ++row) {
        std::memmove(ps.cellAt(row, uint16_t(r.left + n)), ps.cellAt(row, r.left), size_t(width - n) * 2);
        fillRow(ps, row, r.left, n, cell);
    }
}

uint16_t scroll(ScrollFn fn, Rect r, uint16_t lines, const uint8_t* cell, HVIO hvio)
{
    PresentationSpace* ps = find(hvio);
    if (!ps)
        return VIO_ERROR_INVALID_HANDLE;
    if (!cell)
        return VIO_ERROR_INVALID_PARMS;
    if (lines == 0 || !clampRect(*ps, r))
        return 0;
    fn(*ps, r, lines, cell);
    showOnTerminal(hvio, *ps, r.top, 0, size_t(r.bottom - r.top + 1) * ps->cols);
    return 0;
}

} // namespace

extern "C" {

KXWINUTL_API uint16_t VioReadCellStr(uint8_t* pchCellStr, uint16_t* pcb, uint16_t usRow, uint16_t usColumn, HVIO hvio)
{
    PresentationSpace* ps = find(hvio);
    if (uint16_t rc = checkPosition(ps, usRow, usColumn))
        return rc;
    if (!pchCellStr || !pcb)
        return VIO_ERROR_INVALID_PARMS;
    size_t bytes = std::min<size_t>(*pcb & ~1u, cellsFrom(*ps, usRow, usColumn) * 2);
    std::memcpy(pchCellStr, ps->cellAt(usRow, usColumn), bytes);
    *pcb = uint16_t(bytes);
    return 0;
}

KXWINUTL_API uint16_t VioReadCharStr(uint8_t* pchCharStr, uint16_t* pcb, uint16_t usRow, uint16_t usColumn, HVIO hvio)
{
    PresentationSpace* ps = find(hvio);
    if (uint16_t rc = checkPosition(ps, usRow, usColumn))
        return rc;
    if (!pchCharStr || !pcb)
        return VIO_ERROR_INVALID_PARMS;
    size_t count = std::min<size_t>(*pcb, cellsFrom(*ps, usRow, usColumn));
    const uint8_t* p = ps->cellAt(usRow, usColumn);
    for (size_t i = 0; i < count; ++i)
        pchCharStr[i] = p[i * 2];
    *pcb = uint16_t(count);
    return 0;
}

KXWINUTL_API uint16_t VioWrtCellStr(const uint8_t* pchCellStr, uint16_t cb, uint16_t usRow, uint16_t usColumn,
                                    HVIO hvio)
{
    PresentationSpace* ps = find(hvio);
    if (uint16_t rc = checkPosition(ps, usRow, usColumn))
        return rc;
    if (!pchCellStr && cb)
        return VIO_ERROR_INVALID_PARMS;
    size_t bytes = std::min<size_t>(cb & ~1u, cellsFrom(*ps, usRow, usColumn) * 2);
    std::memmove(ps->cellAt(usRow, usColumn), pchCellStr, bytes);
    showOnTerminal(hvio, *ps, usRow, usColumn, bytes / 2);
    return 0;
}

KXWINUTL_API uint16_t VioWrtCharStr(const uint8_t* pchStr, uint16_t cb, uint16_t usRow, uint16_t usColumn, HVIO hvio)
{
    PresentationSpace* ps = find(hvio);
    if (uint16_t rc = checkPosition(ps, usRow, usColumn))
        return rc;
    if (!pchStr && cb)
        return VIO_ERROR_INVALID_PARMS;
    size_t count = std::min<size_t>(cb, cellsFrom(*ps, usRow, usColumn));
    uint8_t* p = ps->cellAt(usRow, usColumn);
    for (size_t i = 0; i < count; ++i)
        p[i * 2] = pchStr[i];
    showOnTerminal(hvio, *ps, usRow, usColumn, count);
    return 0;
}

KXWINUTL_API uint16_t VioWrtNCell(const uint8_t* pCell, uint16_t usTimes, uint16_t usRow, uint16_t usColumn, HVIO hvio)
{
    PresentationSpace* ps = find(hvio);
    if (uint16_t rc = checkPosition(ps, usRow, usColumn))
        return rc;
    if (!pCell)
        return VIO_ERROR_INVALID_PARMS;
    size_t count = std::min<size_t>(usTimes, cellsFrom(*ps, usRow, usColumn));
    uint8_t* p = ps->cellAt(usRow, usColumn);
    for (size_t i = 0; i < count; ++i, p += 2) {
        p[0] = pCell[0];
        p[1] = pCell[1];
    }
    showOnTerminal(hvio, *ps, usRow, usColumn, count);
    return 0;
}

KXWINUTL_API uint16_t VioScrollUp(uint16_t usTopRow, uint16_t usLeftCol, uint16_t usBotRow, uint16_t usRightCol,
                                  uint16_t cbLines, const uint8_t* pCell, HVIO hvio)
{
    return scroll(scrollUp, {usTopRow, usLeftCol, usBotRow, usRightCol}, cbLines, pCell, hvio);
}

KXWINUTL_API uint16_t VioScrollDn(uint16_t usTopRow, uint16_t usLeftCol, uint16_t usBotRow, uint16_t usRightCol,
                                  uint16_t cbLines, const uint8_t* pCell, HVIO hvio)
{
    return scroll(scrollDown, {usTopRow, usLeftCol, usBotRow, usRightCol}, cbLines, pCell, hvio);
}

KXWINUTL_API uint16_t VioScrollLf(uint16_t usTopRow, uint16_t usLeftCol, uint16_t usBotRow, uint16_t usRightCol,
                                  uint16_t cbCol, const uint8_t* pCell, HVIO hvio)
{
    return scroll(scrollLeft, {usTopRow, usLeftCol, usBotRow, usRightCol}, cbCol, pCell, hvio);
}

KXWINUTL_API uint16_t VioScrollRt(uint16_t usTopRow, uint16_t usLeftCol, uint16_t usBotRow, uint16_t usRightCol,
                                  uint16_t cbCol, const uint8_t* pCell, HVIO hvio)
{
    return scroll(scrollRight, {usTopRow, usLeftCol, usBotRow, usRightCol}, cbCol, pCell, hvio);
}

} // extern "C"
