// Random sequences of window calls (create, show, hide, raise, move, place, resize, close,
// TTY output of the input's own bytes, scrolling) on a small memory screen. After every call
// each screen cell's stack must run from its owner down to the primal object with matching
// above/below links, and at the end a refresh must show, in every screen cell, the cell of
// the window that owns it.
#include "kxwinutl/vdo.h"
#include "vio/presentation_space.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kRows = 9, kCols = 17;

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    bool more() const { return at < size; }
};

const VdoStackEntry& entryAt(uint16_t h, uint32_t row, uint32_t col)
{
    DisplayObject* o = VdoQueryWindowObject(h);
    return o->pStack[(row - o->ulTop) * o->ulCols + (col - o->ulLeft)];
}

bool covers(const DisplayObject* o, uint32_t row, uint32_t col)
{
    return row >= o->ulTop && row < o->ulTop + o->ulRows && col >= o->ulLeft && col < o->ulLeft + o->ulCols;
}

// Walks every screen cell's stack from the visible window down to the primal object.
void checkStacks(const std::vector<uint16_t>& open, std::vector<uint16_t>& owners)
{
    owners.assign(size_t(kRows) * kCols, 0);
    for (uint32_t row = 0; row < kRows; ++row)
        for (uint32_t col = 0; col < kCols; ++col) {
            // The owner: the one open window on this cell whose entry says nothing lies above.
            uint16_t top = 0;
            for (uint16_t h : open) {
                DisplayObject* o = VdoQueryWindowObject(h);
                if (covers(o, row, col) && entryAt(h, row, col).usAbove == 0) {
                    if (top != 0)
                        std::abort(); // two windows visible in one cell
                    top = h;
                }
            }
            owners[row * kCols + col] = top;
            uint16_t above = 0;
            for (uint16_t h = top, steps = 0; h != 0; ++steps) {
                if (steps > open.size() || !VdoQueryWindowObject(h) || !covers(VdoQueryWindowObject(h), row, col))
                    std::abort();
                const VdoStackEntry& e = entryAt(h, row, col);
                if (e.usAbove != above)
                    std::abort();
                above = h;
                h = e.usBelow;
            }
        }
}

void checkScreen(const std::vector<uint16_t>& owners)
{
    VdoRefreshScreen();
    for (uint32_t row = 0; row < kRows; ++row)
        for (uint32_t col = 0; col < kCols; ++col) {
            uint16_t h = owners[row * kCols + col];
            DisplayObject* o = VdoQueryWindowObject(h);
            const uint8_t* want = o->pCells + ((row - o->ulTop) * o->ulCols + (col - o->ulLeft)) * 2;
            uint8_t got[2] = {};
            uint16_t cb = 2;
            VioReadCellStr(got, &cb, uint16_t(row), uint16_t(col), 0);
            if (got[0] != want[0] || got[1] != want[1])
                std::abort();
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kxwinutl::vio::useMemoryScreen(kRows, kCols);
    if (!VdoInitialize(0))
        std::abort();
    Input in{data, size};
    std::vector<uint16_t> open, owners;
    checkStacks(open, owners);
    auto pick = [&](uint8_t b) -> uint16_t { return open.empty() ? 0 : open[b % open.size()]; };
    while (in.more()) {
        uint8_t op = in.next() % 10;
        uint16_t w = pick(in.next());
        switch (op) {
        case 0:
            if (open.size() < 8) {
                uint32_t rows = in.next() % 12, cols = in.next() % 20, top = in.next() % 12, left = in.next() % 20;
                if (uint16_t h = VdoCreateWindow(rows, cols, top, left, in.next() & 1))
                    open.push_back(h);
            }
            break;
        case 1: VdoShowWindow(w, in.next() & 1); break;
        case 2: VdoHideWindow(w, in.next() & 1); break;
        case 3: VdoSetWindowOnTop(w); break;
        case 4: VdoMoveWindow(w, in.next() % 4); break;
        case 5: VdoSetWindowPos(w, in.next() % 12, in.next() % 20); break;
        case 6: VdoSetWindowSize(w, in.next() % 12, in.next() % 20); break;
        case 7:
            if (w != 0) {
                VdoCloseWindow(w);
                std::erase(open, w);
            }
            break;
        case 8: {
            std::string text;
            for (uint8_t n = in.next() % 40; n > 0 && in.more(); --n)
                if (uint8_t b = in.next())
                    text += char(b);
            VdoWindowWrtTTY(w, text.c_str());
            break;
        }
        default: {
            const uint8_t cell[2] = {in.next(), in.next()};
            VdoScrollWindowUp(w, cell, in.next() % 4);
            VdoWindowWrtNCell(w, cell, in.next(), in.next() % 12, in.next() % 20);
            break;
        }
        }
        checkStacks(open, owners);
    }
    checkScreen(owners);
    VdoTerminate();
    return 0;
}
