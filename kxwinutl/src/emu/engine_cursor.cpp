// Cursor movement, scrolling and clearing shared by every emulation.
#include "emu/engine.h"

#include <algorithm>

namespace kxwinutl::emu {

namespace {

struct WorkCell {
    uint8_t cell[2];
};

// The work cell with a blank: the fill of every scroll and erase.
WorkCell blankWorkCell(EmulationState* st)
{
    st->chWork = kBlank;
    return {{st->chWork, st->bAttr}};
}

// Down: one row at a time to the region's last row, then the region scrolls up. A cursor that
// stands below the region (it got there by absolute positioning) moves on down to the
// window's last row and never scrolls the region.
void moveDown(EmulationState* st, int n, bool scroll)
{
    if (st->usCurRow > st->usRegionBottom) {
        st->usCurRow = uint16_t(std::min(st->usCurRow + n, int(lastRow(st))));
        return;
    }
    int steps = std::min(n, st->usRegionBottom - st->usCurRow);
    st->usCurRow = uint16_t(st->usCurRow + steps);
    int remaining = n - steps;
    if (remaining > 0 && scroll) {
        int height = st->usRegionBottom - st->usRegionTop + 1;
        remaining = std::min(remaining, height);
        WorkCell fill = blankWorkCell(st);
        scrollNotify(st, st->usRegionTop, uint16_t(remaining));
        outScroll(st, kScrollUp, st->usRegionTop, st->usLeft, st->usRegionBottom, lastCol(st), uint16_t(remaining),
                  fill.cell);
    }
}

// Up: the mirror of moveDown; the region scrolls down without notification.
void moveUp(EmulationState* st, int n, bool scroll)
{
    if (st->usCurRow < st->usRegionTop) {
        st->usCurRow = uint16_t(std::max(st->usCurRow - n, int(st->usTop)));
        return;
    }
    int steps = std::min(n, st->usCurRow - st->usRegionTop);
    st->usCurRow = uint16_t(st->usCurRow - steps);
    int remaining = n - steps;
    if (remaining > 0 && scroll) {
        int height = st->usRegionBottom - st->usRegionTop + 1;
        scrollRegionDown(st, st->usRegionTop, uint16_t(std::min(remaining, height)));
    }
}

} // namespace

void scrollNotify(EmulationState* st, uint16_t row, uint16_t rows)
{
    if (st->pfnScrollNotify)
        st->pfnScrollNotify(row, st->usLeft, rows, st->usCols, st->ulUser);
}

void scrollRegionDown(EmulationState* st, uint16_t top, uint16_t lines)
{
    WorkCell fill = blankWorkCell(st);
    outScroll(st, kScrollDn, top, st->usLeft, st->usRegionBottom, lastCol(st), lines, fill.cell);
}

namespace {

// Every cursor movement but the wrap itself ends a pending wrap, as a VT100 does: the cursor
// is where a report says it is. A line feed, index or reverse index at a margin leaves the
// cursor where it was (the rows scroll under it, or it stands on the window's edge), and the
// wrap stays pending: the next byte wraps and scrolls again.
void wrapToNextRow(EmulationState* st)
{
    leavePendingWrap(st);
    if (isVT100(st))
        autoPrintRow(st, '\n');
    st->usCurCol = st->usLeft;
    moveVertical(st, 1, true);
}

} // namespace

void moveVertical(EmulationState* st, int n, bool scroll)
{
    const bool wasPending = st->fPendingWrap != 0;
    const uint16_t rowBefore = st->usCurRow;
    leavePendingWrap(st);
    // VT100: rows scrolled in take the VT default attribute.
    uint8_t saved = st->bAttr;
    if (isVT100(st))
        st->bAttr = vtDefaultAttr();
    if (n > 0)
        moveDown(st, n, scroll);
    else if (n < 0)
        moveUp(st, -n, scroll);
    st->bAttr = saved;
    if (wasPending && scroll && st->usCurRow == rowBefore)
        st->fPendingWrap = 1;
    trackCursor(st);
}

bool moveRight(EmulationState* st, int n, bool wrap)
{
    uint16_t last = lastCol(st);
    uint16_t before = st->usCurCol;
    bool wasPending = st->fPendingWrap != 0;
    if (!wrap) {
        // Plain cursor moves stop on the last column and end a pending wrap.
        leavePendingWrap(st);
        st->usCurCol = uint16_t(std::min(st->usCurCol + n, int(last)));
        trackCursor(st);
        return st->usCurCol != before || wasPending;
    }
    for (int i = 0; i < n; ++i) {
        if (st->fPendingWrap) {
            if (!st->fAutoWrap) {
                leavePendingWrap(st); // wrapping was turned off meanwhile
                break;
            }
            wrapToNextRow(st);
        } else if (st->usCurCol < last) {
            ++st->usCurCol;
        } else if (isVT100(st) && st->fAutoWrap) {
            st->fPendingWrap = 1; // the next printable byte wraps first
        } else if (st->fAutoWrap) {
            wrapToNextRow(st);
        } else {
            break;
        }
    }
    trackCursor(st);
    return st->usCurCol != before || st->fPendingWrap != wasPending;
}

bool moveLeft(EmulationState* st, int n)
{
    leavePendingWrap(st);
    if (st->usCurCol <= st->usLeft)
        return false;
    st->usCurCol = uint16_t(std::max(st->usCurCol - n, int(st->usLeft)));
    trackCursor(st);
    return true;
}

bool setCursor(EmulationState* st, int row, int col)
{
    if (row < -1 || col < -1)
        return false;
    bool pull = isAnsiFamily(st) || isVT100(st);
    int r = st->usCurRow;
    if (row != -1) {
        if (st->fOriginMode) {
            r = std::min(st->usRegionTop + row, int(st->usRegionBottom));
        } else {
            r = st->usTop + row;
            if (r > lastRow(st)) {
                if (!pull)
                    return false;
                r = lastRow(st);
            }
        }
    }
    int c = st->usCurCol;
    if (col != -1) {
        c = st->usLeft + col;
        if (c > lastCol(st)) {
            if (!pull)
                return false;
            c = lastCol(st);
        }
    }
    leavePendingWrap(st);
    st->usCurRow = uint16_t(r);
    st->usCurCol = uint16_t(c);
    trackCursor(st);
    return true;
}

void takeCursor(EmulationState* st)
{
    uint16_t row = st->usCurRow, col = st->usCurCol;
    outGetCurPos(st, &row, &col);
    uint16_t pulledRow = std::clamp(row, st->usRegionTop, st->usRegionBottom);
    uint16_t pulledCol = std::clamp(col, st->usLeft, lastCol(st));
    leavePendingWrap(st);
    st->usCurRow = pulledRow;
    st->usCurCol = pulledCol;
    if (pulledRow != row || pulledCol != col)
        trackCursor(st);
}

void clearWindow(EmulationState* st)
{
    uint16_t rows = st->usCurRow == st->usTop ? st->usRows : uint16_t(st->usCurRow - st->usTop + 1);
    scrollNotify(st, st->usTop, rows);
    WorkCell fill = blankWorkCell(st);
    outScroll(st, kScrollUp, st->usTop, st->usLeft, lastRow(st), lastCol(st), st->usRows, fill.cell);
}

void clearHome(EmulationState* st)
{
    clearWindow(st);
    leavePendingWrap(st);
    st->usCurRow = st->usTop;
    st->usCurCol = st->usLeft;
    trackCursor(st);
}

void eraseCells(EmulationState* st, uint16_t row, uint16_t col, uint16_t count)
{
    if (count == 0)
        return;
    WorkCell fill = blankWorkCell(st);
    outWrtNCell(st, fill.cell, count, row, col);
}

void clearRows(EmulationState* st, int top, int bottom)
{
    if (top > bottom)
        return;
    WorkCell fill = blankWorkCell(st);
    outScroll(st, kScrollUp, uint16_t(top), st->usLeft, uint16_t(bottom), lastCol(st), uint16_t(bottom - top + 1),
              fill.cell);
}

void resetWholeRegion(EmulationState* st)
{
    st->usRegionTop = st->usTop;
    st->usRegionBottom = lastRow(st);
}

} // namespace kxwinutl::emu
