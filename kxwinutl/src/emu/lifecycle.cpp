// Creating, resetting, switching, resizing and closing emulations.
#include "emu/engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kxwinutl::emu {

namespace {

constexpr uint16_t kMaxWindowSide = 32767; // keeps every row length within a 16-bit byte count

// Rows and columns nonzero and within 16-bit coordinates; on the screen (handle 0) the window
// must fit the screen's mode.
bool windowValid(HVIO h, uint16_t top, uint16_t left, uint16_t rows, uint16_t cols)
{
    if (rows == 0 || cols == 0 || rows > kMaxWindowSide || cols > kMaxWindowSide)
        return false;
    if (top + rows > 0x10000 || left + cols > 0x10000)
        return false;
    if (h != 0)
        return true;
    VIOMODEINFO mode{};
    mode.cb = sizeof mode;
    if (slot<PFNVIOMODE>(kGetMode)(&mode, h) != 0)
        return true; // an output that cannot tell its size is taken at its word
    return top + rows <= mode.row && left + cols <= mode.col;
}

struct Buffers {
    uint8_t* line = nullptr;
    uint8_t* tabs = nullptr;
    uint16_t cbLine = 0;
};

bool allocateBuffers(uint16_t cols, Buffers& b)
{
    b.cbLine = std::max<uint16_t>(uint16_t(cols * 2), kWorkBufferMin);
    b.line = static_cast<uint8_t*>(std::calloc(b.cbLine, 1));
    b.tabs = static_cast<uint8_t*>(std::calloc(cols, 1));
    if (b.line && b.tabs)
        return true;
    std::free(b.line);
    std::free(b.tabs);
    return false;
}

void defaultTabStops(uint8_t* tabs, uint16_t from, uint16_t cols)
{
    for (uint16_t c = from; c < cols; ++c)
        tabs[c] = (c != 0 && c % 8 == 0) ? 1 : 0;
}

} // namespace

void reset(EmulationState* st)
{
    printerClose(st);
    resetWholeRegion(st);
    leavePendingWrap(st);
    st->fbSwitches = st->sEmulation == EMU_IBM3101 ? 3 : 0;
    st->fAutoWrap = 1;
    st->chWork = kBlank;
    st->bAttr = kDefaultAttr;
    st->fConceal = st->fInsert = st->fOriginMode = 0;
    st->bCharsetG0 = st->bCharsetG1 = kCharsetAscii;
    st->fShiftOut = 0;
    st->usSavedRow = st->usSavedCol = 0;
    st->fSavedOriginMode = st->bSavedCharsetG0 = st->bSavedCharsetG1 = st->fSavedShiftOut = 0;
    st->fSavedReverseAttr = 0;
    st->bSavedAttr = kDefaultAttr; // a restore without a save gives the reset attribute
    st->fScreenReverse = st->fReverseAttr = st->fVT52 = 0;
    clearParams(st);
    st->usReqParms = 0;
    st->pszPrinter = nullptr;
    st->hPrinter = 0;
    st->fbPrinter = 0;
    st->fTrackCursor = 1;
    st->usCollected = 0;
    defaultTabStops(st->pTabStops, 0, st->usCols);
    toGround(st);
    if (isVT100(st)) {
        kbdMode(st, EMU_KBD_KEYPAD, 0);
        kbdMode(st, EMU_KBD_CURSORKEY, 0);
        kbdMode(st, EMU_KBD_VT52, 0);
        kbdMode(st, EMU_KBD_NEWLINE, 1);
    }
}

EmulationState* create(uint16_t top, uint16_t left, uint16_t rows, uint16_t cols, int16_t emulation,
                       PFNEMUSENDBYTE sendByte, PFNEMUKBDMODE kbdModeFn, HVIO h)
{
    if (emulation < 0 || emulation > EMU_AVATAR || !windowValid(h, top, left, rows, cols))
        return nullptr;
    auto* st = static_cast<EmulationState*>(std::calloc(1, sizeof(EmulationState)));
    if (!st)
        return nullptr;
    Buffers b;
    if (!allocateBuffers(cols, b)) {
        std::free(st);
        return nullptr;
    }
    st->sEmulation = emulation;
    st->hOutput = h;
    st->usTop = top;
    st->usLeft = left;
    st->usRows = rows;
    st->usCols = cols;
    st->pLine = b.line;
    st->pTabStops = b.tabs;
    st->cbLine = b.cbLine;
    st->pfnSendByte = sendByte;
    st->pfnKbdMode = kbdModeFn;
    reset(st);
    takeCursor(st);
    return st;
}

void destroy(EmulationState* st)
{
    printerClose(st);
    std::free(st->pLine);
    std::free(st->pTabStops);
    std::free(st);
}

bool setWindow(EmulationState* st, uint16_t top, uint16_t left, uint16_t rows, uint16_t cols)
{
    if (!windowValid(st->hOutput, top, left, rows, cols))
        return false;
    if (cols != st->usCols) {
        Buffers b;
        if (!allocateBuffers(cols, b))
            return false;
        std::memcpy(b.tabs, st->pTabStops, std::min(cols, st->usCols));
        if (cols > st->usCols)
            defaultTabStops(b.tabs, st->usCols, cols);
        std::free(st->pLine);
        std::free(st->pTabStops);
        st->pLine = b.line;
        st->pTabStops = b.tabs;
        st->cbLine = b.cbLine;
        st->usCollected = 0;
    }
    bool wholeRegion = st->usRegionTop == st->usTop && st->usRegionBottom == lastRow(st);
    st->usTop = top;
    st->usLeft = left;
    st->usRows = rows;
    st->usCols = cols;
    if (isAnsiFamily(st) || wholeRegion) {
        resetWholeRegion(st);
    } else {
        st->usRegionTop = std::clamp(st->usRegionTop, top, lastRow(st));
        st->usRegionBottom = std::clamp(st->usRegionBottom, st->usRegionTop, lastRow(st));
    }
    takeCursor(st);
    return true;
}

} // namespace kxwinutl::emu
