// Windows: creating, showing, hiding, raising, moving, resizing and refreshing them. Showing
// and hiding keep every screen cell's stack of windows (the stacking entries) and the owner
// map in step.
#include "vdo/manager.h"
#include "vio/terminal_screen.h"

#include <algorithm>
#include <cstdlib>

using namespace kxwinutl::vdo;

namespace {

constexpr uint16_t kNotStacked = 0xFFFF;

// The stacking entry of window h for screen cell s.
VdoStackEntry& entryAt(const Manager& m, uint16_t h, size_t s)
{
    DisplayObject* o = m.windows[h];
    size_t row = s / m.cols - o->ulTop, col = s % m.cols - o->ulLeft;
    return o->pStack[row * o->ulCols + col];
}

// Cuts a window to the screen: a corner beyond the last row or column is pulled back onto
// it, rows and columns passing the bottom or right edge are cut.
void clipToScreen(const Manager& m, uint32_t& rows, uint32_t& cols, uint32_t& top, uint32_t& left)
{
    top = std::min(top, m.rows - 1);
    left = std::min(left, m.cols - 1);
    rows = std::min(rows, m.rows - top);
    cols = std::min(cols, m.cols - left);
}

void markAllChanged(DisplayObject* o)
{
    std::fill(o->pChanged, o->pChanged + cellCount(o), uint8_t(1));
    o->fChanged = 1;
}

void linkOnTop(Manager& m, uint16_t w)
{
    DisplayObject* o = m.windows[w];
    for (uint32_t row = 0; row < o->ulRows; ++row)
        for (uint32_t col = 0; col < o->ulCols; ++col) {
            size_t s = screenCell(m, o, row, col);
            uint16_t below = m.owner[s];
            if (below == w)
                continue;
            m.windows[below]->fStackTouched = 1;
            o->pStack[row * o->ulCols + col] = {0, below};
            m.owner[s] = w;
        }
    markAllChanged(o);
    if (o->fTakesCursor)
        m.cursorWindow = w;
    for (size_t r = 0; r < m.windows.size(); ++r) {
        DisplayObject* lower = m.windows[r];
        if (!lower || r == w || !lower->fStackTouched)
            continue;
        lower->fStackTouched = 0;
        for (uint32_t row = 0; row < lower->ulRows; ++row)
            for (uint32_t col = 0; col < lower->ulCols; ++col) {
                VdoStackEntry& e = lower->pStack[row * lower->ulCols + col];
                uint16_t top = m.owner[screenCell(m, lower, row, col)];
                if (e.usAbove == 0 && top != r)
                    e.usAbove = top;
            }
    }
    m.shown[w] = 1;
}

void unlink(Manager& m, uint16_t w)
{
    DisplayObject* o = m.windows[w];
    for (uint32_t row = 0; row < o->ulRows; ++row)
        for (uint32_t col = 0; col < o->ulCols; ++col) {
            size_t s = screenCell(m, o, row, col);
            VdoStackEntry e = o->pStack[row * o->ulCols + col];
            bool owned = m.owner[s] == w;
            if (owned)
                m.owner[s] = e.usBelow;
            else
                entryAt(m, e.usAbove, s).usBelow = e.usBelow;
            VdoStackEntry& under = entryAt(m, e.usBelow, s);
            under.usAbove = e.usAbove;
            if (owned) {
                DisplayObject* b = m.windows[e.usBelow];
                b->pChanged[&under - b->pStack] = 1;
                b->fChanged = 1;
            }
            // Out of every stack: marked covered, so that no display writes a hidden cell.
            o->pStack[row * o->ulCols + col] = {kNotStacked, 0};
        }
    o->fChanged = 0;
    m.shown[w] = 0;
}

// Hides w and shows it again at a new place or size made by change().
template <typename Change>
void replace(Manager& m, uint16_t w, Change change)
{
    bool wasShown = m.shown[w];
    if (wasShown)
        unlink(m, w);
    change(m.windows[w]);
    if (wasShown)
        linkOnTop(m, w);
}

} // namespace

extern "C" {

KXWINUTL_API DisplayObject* VdoQueryWindowObject(uint16_t hwnd)
{
    Lock lock(manager().mutex);
    return window(hwnd);
}

KXWINUTL_API uint16_t VdoCreateWindow(uint32_t ulRows, uint32_t ulCols, uint32_t ulTop, uint32_t ulLeft,
                                      int32_t fTakesCursor)
{
    Manager& m = manager();
    Lock lock(m.mutex);
    if (!m.running)
        return 0;
    clipToScreen(m, ulRows, ulCols, ulTop, ulLeft);
    DisplayObject* o = VdoCreateDisplayObject(nullptr, ulRows, ulCols, 7, ' ');
    if (!o)
        return 0;
    if (!o->pCells) {
        std::free(o);
        return 0;
    }
    uint16_t h = VdoGetAvailableHandle();
    if (h == 0) {
        std::free(o);
        return 0;
    }
    o->ulTop = ulTop;
    o->ulLeft = ulLeft;
    o->fTakesCursor = fTakesCursor;
    m.windows[h] = o;
    VdoShowWindow(h, 0);
    return h;
}

KXWINUTL_API uint16_t VdoShowWindow(uint16_t hwnd, int32_t fRefresh)
{
    Manager& m = manager();
    {
        Lock lock(m.mutex);
        if (!window(hwnd))
            return VDO_ERROR_INVALID_HANDLE;
        if (hwnd == 0)
            return 0; // the primal object lies under everything and is always shown
        if (m.shown[hwnd])
            unlink(m, hwnd); // showing a shown window raises it
        linkOnTop(m, hwnd);
    }
    if (fRefresh)
        VdoRefreshScreen();
    return 0;
}

KXWINUTL_API uint16_t VdoHideWindow(uint16_t hwnd, int32_t fRefresh)
{
    Manager& m = manager();
    {
        Lock lock(m.mutex);
        if (!window(hwnd))
            return VDO_ERROR_INVALID_HANDLE;
        if (hwnd == 0 || !m.shown[hwnd])
            return 0;
        unlink(m, hwnd);
    }
    if (fRefresh)
        VdoRefreshScreen();
    return 0;
}

KXWINUTL_API uint16_t VdoCloseWindow(uint16_t hwnd)
{
    Manager& m = manager();
    Lock lock(m.mutex);
    if (!window(hwnd) || hwnd == 0)
        return VDO_ERROR_INVALID_HANDLE;
    VdoHideWindow(hwnd, 1);
    if (m.cursorWindow == hwnd)
        m.cursorWindow = 0;
    std::free(m.windows[hwnd]);
    m.windows[hwnd] = nullptr;
    return 0;
}

KXWINUTL_API uint16_t VdoIsWindowOnTop(uint16_t hwnd)
{
    Manager& m = manager();
    Lock lock(m.mutex);
    DisplayObject* o = window(hwnd);
    if (!o || !m.shown[hwnd])
        return 0;
    for (size_t i = 0, n = cellCount(o); i < n; ++i)
        if (o->pStack[i].usAbove != 0)
            return 0;
    return 1;
}

KXWINUTL_API uint16_t VdoSetWindowOnTop(uint16_t hwnd)
{
    Lock lock(manager().mutex);
    if (uint16_t rc = VdoHideWindow(hwnd, 0))
        return rc;
    return VdoShowWindow(hwnd, 0);
}

KXWINUTL_API uint16_t VdoMoveWindow(uint16_t hwnd, uint16_t usDirection)
{
    Manager& m = manager();
    Lock lock(m.mutex);
    DisplayObject* o = window(hwnd);
    if (!o || hwnd == 0)
        return VDO_ERROR_INVALID_HANDLE;
    replace(m, hwnd, [&](DisplayObject* w) {
        if (usDirection == 0 && w->ulTop > 0)
            --w->ulTop;
        else if (usDirection == 1 && w->ulLeft + w->ulCols < m.cols)
            ++w->ulLeft;
        else if (usDirection == 2 && w->ulTop + w->ulRows < m.rows)
            ++w->ulTop;
        else if (usDirection == 3 && w->ulLeft > 0)
            --w->ulLeft;
    });
    return 0;
}

KXWINUTL_API uint16_t VdoSetWindowPos(uint16_t hwnd, uint32_t ulTop, uint32_t ulLeft)
{
    Manager& m = manager();
    Lock lock(m.mutex);
    DisplayObject* o = window(hwnd);
    if (!o || hwnd == 0)
        return 0;
    if (ulTop > m.rows || ulLeft > m.cols || ulTop + o->ulRows > m.rows || ulLeft + o->ulCols > m.cols)
        return 0;
    replace(m, hwnd, [&](DisplayObject* w) {
        w->ulTop = ulTop;
        w->ulLeft = ulLeft;
    });
    return 1;
}

KXWINUTL_API uint16_t VdoSetWindowSize(uint16_t hwnd, uint32_t ulRows, uint32_t ulCols)
{
    Manager& m = manager();
    Lock lock(m.mutex);
    DisplayObject* old = window(hwnd);
    if (!old || hwnd == 0)
        return 0;
    uint32_t rows = ulRows ? ulRows : old->ulRows, cols = ulCols ? ulCols : old->ulCols;
    uint32_t top = old->ulTop, left = old->ulLeft;
    clipToScreen(m, rows, cols, top, left);
    DisplayObject* o = VdoCreateDisplayObject(nullptr, rows, cols, old->bFillAttr, old->chFill);
    if (!o || !o->pCells) {
        std::free(o);
        return 0;
    }
    o->ulTop = top;
    o->ulLeft = left;
    o->fTakesCursor = old->fTakesCursor;
    o->CursorType = old->CursorType;
    o->ulCurRow = std::min(old->ulCurRow, rows - 1);
    o->ulCurCol = std::min(old->ulCurCol, cols - 1);
    for (uint32_t row = 0; row < std::min(old->ulRows, rows); ++row)
        std::copy_n(old->pCells + size_t(row) * old->ulCols * 2, size_t(std::min(old->ulCols, cols)) * 2,
                    o->pCells + size_t(row) * cols * 2);
    markAllChanged(o);
    VdoHideWindow(hwnd, 1);
    std::free(old);
    m.windows[hwnd] = o;
    m.shown[hwnd] = 0;
    VdoShowWindow(hwnd, 1);
    return 1;
}

KXWINUTL_API uint16_t VdoSetWindowDefaultCell(uint16_t hwnd, uint8_t chFill, uint8_t bAttr)
{
    Lock lock(manager().mutex);
    DisplayObject* o = window(hwnd);
    if (!o)
        return VDO_ERROR_INVALID_HANDLE;
    o->chFill = chFill;
    o->bFillAttr = bAttr;
    return 0;
}

KXWINUTL_API uint16_t VdoRefreshWindow(uint16_t hwnd)
{
    Manager& m = manager();
    Lock lock(m.mutex);
    DisplayObject* o = window(hwnd);
    if (!o)
        return VDO_ERROR_INVALID_HANDLE;
    VdoDisplayObject(o);
    if (hwnd != m.cursorWindow || !m.shown[hwnd])
        return 0;
    // A cursor just past the last column (TTY output that ended at a row's end) shows on it.
    uint32_t row = std::min(o->ulCurRow, o->ulRows - 1), col = std::min(o->ulCurCol, o->ulCols - 1);
    if (m.owner[screenCell(m, o, row, col)] == hwnd) {
        VioSetCurType(&o->CursorType, m.screen);
        VioSetCurPos(uint16_t(o->ulTop + row), uint16_t(o->ulLeft + col), m.screen);
    } else {
        VIOCURSORINFO hidden = m.defaultCursorType;
        hidden.attr = 0xFFFF;
        VioSetCurType(&hidden, m.screen);
    }
    return 0;
}

KXWINUTL_API uint16_t VdoRefreshScreen(void)
{
    Manager& m = manager();
    Lock lock(m.mutex);
    kxwinutl::vio::holdOutput(); // on a terminal: the whole refresh in one write
    for (size_t h = 0; h < m.windows.size(); ++h)
        if (m.windows[h])
            VdoRefreshWindow(uint16_t(h));
    kxwinutl::vio::releaseOutput();
    return 0;
}

} // extern "C"
