// The process-wide table of the sixteen output functions through which every emulation draws,
// and the engine's calls through it. When a slot still holds its VIO call and the emulation's
// handle names a presentation space in memory, the hot calls (write n cells, set the cursor)
// go straight to the cells instead of through the pointer.
#pragma once

#include "emu/emu_state.h"
#include "vio/presentation_space.h"

#include <array>

namespace kxwinutl::emu {

enum Slot : uint16_t {
    kGetBuf = 0,
    kShowBuf,
    kGetCurPos,
    kSetCurPos,
    kGetCurType,
    kSetCurType,
    kGetMode,
    kSetMode,
    kReadCellStr,
    kReadCharStr,
    kWrtCellStr,
    kScrollDn,
    kScrollUp,
    kScrollLf,
    kScrollRt,
    kWrtNCell,
    kSlotCount
};

extern std::array<PFNEMUVIO, kSlotCount> g_output;
extern const std::array<PFNEMUVIO, kSlotCount> g_defaultOutput;

template <typename Fn>
inline Fn slot(Slot s)
{
    return reinterpret_cast<Fn>(g_output[s]);
}

inline bool isDefault(Slot s) { return g_output[s] == g_defaultOutput[s]; }

inline void outGetBuf(EmulationState* st, void** buf, uint16_t* cb)
{
    slot<PFNVIOGETBUF>(kGetBuf)(buf, cb, st->hOutput);
}
inline void outShowBuf(EmulationState* st, uint16_t off, uint16_t cb)
{
    slot<PFNVIOSHOWBUF>(kShowBuf)(off, cb, st->hOutput);
}
inline uint16_t outGetCurPos(EmulationState* st, uint16_t* row, uint16_t* col)
{
    return slot<PFNVIOGETCURPOS>(kGetCurPos)(row, col, st->hOutput);
}
inline uint16_t outGetCurType(EmulationState* st, VIOCURSORINFO* ci)
{
    return slot<PFNVIOCURTYPE>(kGetCurType)(ci, st->hOutput);
}
inline void outSetCurType(EmulationState* st, VIOCURSORINFO* ci) { slot<PFNVIOCURTYPE>(kSetCurType)(ci, st->hOutput); }
inline uint16_t outGetMode(EmulationState* st, VIOMODEINFO* mi) { return slot<PFNVIOMODE>(kGetMode)(mi, st->hOutput); }
inline uint16_t outReadCellStr(EmulationState* st, uint8_t* buf, uint16_t* cb, uint16_t row, uint16_t col)
{
    return slot<PFNVIOREADSTR>(kReadCellStr)(buf, cb, row, col, st->hOutput);
}
inline uint16_t outReadCharStr(EmulationState* st, uint8_t* buf, uint16_t* cb, uint16_t row, uint16_t col)
{
    return slot<PFNVIOREADSTR>(kReadCharStr)(buf, cb, row, col, st->hOutput);
}
inline void outWrtCellStr(EmulationState* st, const uint8_t* cells, uint16_t cb, uint16_t row, uint16_t col)
{
    slot<PFNVIOWRTCELLSTR>(kWrtCellStr)(cells, cb, row, col, st->hOutput);
}
inline void outScroll(EmulationState* st, Slot s, uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                      uint16_t lines, const uint8_t* cell)
{
    slot<PFNVIOSCROLL>(s)(top, left, bottom, right, lines, cell, st->hOutput);
}

// Where the engine may write straight into a presentation space in memory: looked up again
// only after a presentation space was created, destroyed or resized or a slot was changed.
inline void refreshDirectOutput(EmulationState* st, uint32_t generation)
{
    vio::PresentationSpace* ps = vio::find(st->hOutput);
    st->pWriteSpace = isDefault(kWrtNCell) ? ps : nullptr;
    st->pCursorSpace = isDefault(kSetCurPos) ? ps : nullptr;
    st->ulOutputGeneration = generation;
}

inline vio::PresentationSpace* writeSpace(EmulationState* st)
{
    if (uint32_t g = vio::generation(); st->ulOutputGeneration != g)
        refreshDirectOutput(st, g);
    return static_cast<vio::PresentationSpace*>(st->pWriteSpace);
}

inline vio::PresentationSpace* cursorSpace(EmulationState* st)
{
    if (uint32_t g = vio::generation(); st->ulOutputGeneration != g)
        refreshDirectOutput(st, g);
    return static_cast<vio::PresentationSpace*>(st->pCursorSpace);
}

inline void outSetCurPos(EmulationState* st, uint16_t row, uint16_t col)
{
    if (vio::PresentationSpace* ps = cursorSpace(st)) {
        if (row < ps->rows && col < ps->cols) {
            ps->curRow = row;
            ps->curCol = col;
        }
        return;
    }
    slot<PFNVIOSETCURPOS>(kSetCurPos)(row, col, st->hOutput);
}

// Writes one cell at (row, col).
inline void outWrtCell(EmulationState* st, uint8_t ch, uint8_t attr, uint16_t row, uint16_t col)
{
    if (vio::PresentationSpace* ps = writeSpace(st)) {
        if (row < ps->rows && col < ps->cols) {
            uint8_t* p = ps->cellAt(row, col);
            p[0] = ch;
            p[1] = attr;
        }
        return;
    }
    const uint8_t cell[2] = {ch, attr};
    slot<PFNVIOWRTNCELL>(kWrtNCell)(cell, 1, row, col, st->hOutput);
}

inline void outWrtNCell(EmulationState* st, const uint8_t* cell, uint16_t count, uint16_t row, uint16_t col)
{
    if (count == 1)
        outWrtCell(st, cell[0], cell[1], row, col);
    else
        slot<PFNVIOWRTNCELL>(kWrtNCell)(cell, count, row, col, st->hOutput);
}

} // namespace kxwinutl::emu
