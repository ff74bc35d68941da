// Presentation spaces in memory: the cell grids behind the VIO calls. The handle table is
// a fixed array of atomic pointers so that the emulation engine can look a handle up on every
// byte without a lock; handle 0 is the process's screen, made on first use.
#pragma once

#include "kxwinutl/vio.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace kxwinutl::vio {

struct PresentationSpace {
    uint16_t rows = 0;
    uint16_t cols = 0;
    std::vector<uint8_t> cells; // rows * cols cells, two bytes each, row after row
    uint16_t curRow = 0;
    uint16_t curCol = 0;
    VIOCURSORINFO curType{14, 15, 1, 0};

    PresentationSpace(uint16_t r, uint16_t c) : rows(r), cols(c), cells(size_t(r) * c * 2)
    {
        for (size_t i = 0; i < cells.size(); i += 2) {
            cells[i] = ' ';
            cells[i + 1] = 7;
        }
    }
    uint8_t* cellAt(uint16_t row, uint16_t col) { return &cells[(size_t(row) * cols + col) * 2]; }
    size_t cellCount() const { return size_t(rows) * cols; }
};

inline constexpr uint16_t kScreenRows = 25;
inline constexpr uint16_t kScreenCols = 80;

// The presentation space of a handle, or null. Handle 0 always exists.
PresentationSpace* find(HVIO h);

// Counts every change of the handle table and of the screen's size, so that a caller may keep
// the result of find() for as long as the count stays the same.
extern std::atomic<uint32_t> g_generation;
inline uint32_t generation() { return g_generation.load(std::memory_order_acquire); }
// Makes every kept result of find() stale (used when the emulations' output table changes).
inline void bumpGeneration() { g_generation.fetch_add(1, std::memory_order_acq_rel); }
// Adds a space and returns its handle (0 when the table is full).
HVIO add(PresentationSpace* ps);
// Removes a handle from the table and returns what it held (never handle 0).
PresentationSpace* remove(HVIO h);
// Replaces the screen (handle 0) with one of another size; used by VioSetMode.
void resizeScreen(uint16_t rows, uint16_t cols);
// Makes handle 0 a memory screen of rows x cols blanks in attribute 7 with the cursor at the
// top-left, whatever it was before (tests of the code that draws on the screen).
void useMemoryScreen(uint16_t rows, uint16_t cols);

} // namespace kxwinutl::vio
