// Handle table of the presentation spaces in memory.
#include "vio/presentation_space.h"

#include "vio/terminal_screen.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace kxwinutl::vio {

std::atomic<uint32_t> g_generation{1};

namespace {

std::array<std::atomic<PresentationSpace*>, 65536> g_spaces{};
std::mutex g_tableLock; // serialises add and remove; lookups need no lock

// Standard output is a terminal, and KXWINUTL_SCREEN does not ask for a memory screen.
bool wantsTerminal()
{
    const char* choice = std::getenv("KXWINUTL_SCREEN");
    return isatty(STDOUT_FILENO) == 1 && !(choice && std::strcmp(choice, "memory") == 0);
}

PresentationSpace* screen()
{
    PresentationSpace* ps = g_spaces[0].load(std::memory_order_acquire);
    if (ps)
        return ps;
    auto* made = new PresentationSpace(kScreenRows, kScreenCols);
    if (g_spaces[0].compare_exchange_strong(ps, made, std::memory_order_acq_rel)) {
        if (wantsTerminal())
            attachTerminal(STDOUT_FILENO);
        return made;
    }
    delete made;
    return ps;
}

} // namespace

PresentationSpace* find(HVIO h)
{
    if (h == 0)
        return screen();
    return g_spaces[h].load(std::memory_order_acquire);
}

HVIO add(PresentationSpace* ps)
{
    std::lock_guard lock(g_tableLock);
    for (size_t h = 1; h < g_spaces.size(); ++h) {
        if (!g_spaces[h].load(std::memory_order_relaxed)) {
            g_spaces[h].store(ps, std::memory_order_release);
            g_generation.fetch_add(1, std::memory_order_acq_rel);
            return HVIO(h);
        }
    }
    return 0;
}

PresentationSpace* remove(HVIO h)
{
    if (h == 0)
        return nullptr;
    std::lock_guard lock(g_tableLock);
    g_generation.fetch_add(1, std::memory_order_acq_rel);
    return g_spaces[h].exchange(nullptr, std::memory_order_acq_rel);
}

void resizeScreen(uint16_t rows, uint16_t cols)
{
    PresentationSpace* ps = screen();
    PresentationSpace fresh(rows, cols);
    for (uint16_t r = 0; r < rows && r < ps->rows; ++r)
        for (uint16_t c = 0; c < cols && c < ps->cols; ++c) {
            fresh.cellAt(r, c)[0] = ps->cellAt(r, c)[0];
            fresh.cellAt(r, c)[1] = ps->cellAt(r, c)[1];
        }
    ps->cells.swap(fresh.cells);
    g_generation.fetch_add(1, std::memory_order_acq_rel);
    ps->rows = rows;
    ps->cols = cols;
    if (ps->curRow >= rows)
        ps->curRow = uint16_t(rows - 1);
    if (ps->curCol >= cols)
        ps->curCol = uint16_t(cols - 1);
}

void useMemoryScreen(uint16_t rows, uint16_t cols)
{
    PresentationSpace* ps = screen();
    detachTerminal();
    PresentationSpace fresh(rows, cols);
    ps->cells.swap(fresh.cells);
    ps->rows = rows;
    ps->cols = cols;
    ps->curRow = 0;
    ps->curCol = 0;
    ps->curType = fresh.curType;
    g_generation.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace kxwinutl::vio
