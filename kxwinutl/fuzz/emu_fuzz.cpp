// Random bytes through every emulation in windows of every size from 1 x 1 up. The first
// bytes choose the emulation, the window and its place on a larger presentation space, and
// the options; the rest is the host's stream. After every byte the cursor and the region must
// lie in the window; at the end no cell outside the window may have changed, and handing the
// same bytes over in pieces must have given the same screen.
#include "kxwinutl/emu.h"

#include "emu/emu_state.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <vector>

namespace {

constexpr uint8_t kMarginChar = 0xFE;
constexpr uint8_t kMarginAttr = 0x5A;

void sendByte(uint8_t, uintptr_t) { }
void kbdMode(uint16_t, uint16_t, uintptr_t) { }
void scrollNotify(uint16_t row, uint16_t col, uint16_t rows, uint16_t cols, uintptr_t user)
{
    auto* st = reinterpret_cast<const EmulationState*>(user);
    if (st &&
        (row < st->usTop || col != st->usLeft || rows == 0 || cols != st->usCols ||
         row + rows > st->usTop + st->usRows))
        std::abort();
}

void checkInvariants(const EmulationState* st)
{
    uint16_t lastRow = uint16_t(st->usTop + st->usRows - 1);
    uint16_t lastCol = uint16_t(st->usLeft + st->usCols - 1);
    uint16_t maxCol = st->sEmulation == EMU_VT100 ? uint16_t(lastCol + 1) : lastCol;
    if (st->usCurRow < st->usTop || st->usCurRow > lastRow || st->usCurCol < st->usLeft || st->usCurCol > maxCol ||
        st->usRegionTop < st->usTop || st->usRegionBottom > lastRow || st->usRegionTop > st->usRegionBottom)
        std::abort();
}

} // namespace

namespace {

struct Setup {
    int16_t emulation, second;
    uint16_t rows, cols, top, left;
    uint8_t options;
    size_t chunk; // 0: one EmuPutChar per byte, else EmuPutString pieces of this size
};

struct Run {
    HVPS ps = 0;
    EmulationState* st = nullptr;
    uint16_t psRows = 0, psCols = 0;
};

// Creates the presentation space (margin cells marked) and the emulation; false when either
// cannot be made.
bool start(const Setup& s, Run& run)
{
    run.psRows = uint16_t(s.top + s.rows + 1);
    run.psCols = uint16_t(s.left + s.cols + 1);
    if (VioCreatePS(&run.ps, int16_t(run.psRows), int16_t(run.psCols), 0, 1, 0) != 0)
        return false;
    const uint8_t margin[2] = {kMarginChar, kMarginAttr};
    VioWrtNCell(margin, uint16_t(run.psRows * run.psCols), 0, 0, run.ps);
    const uint8_t blank[2] = {' ', 7};
    for (uint16_t r = s.top; r < s.top + s.rows; ++r)
        VioWrtNCell(blank, s.cols, r, s.left, run.ps);
    EmuCallbacks callbacks{(s.options & 1) ? sendByte : nullptr, (s.options & 2) ? kbdMode : nullptr, scrollNotify};
    run.st = EmuInitEmulation2(s.top, s.left, s.rows, s.cols, s.emulation, &callbacks, run.ps, 0);
    if (!run.st) {
        VioDestroyPS(run.ps);
        return false;
    }
    run.st->ulUser = reinterpret_cast<uintptr_t>(run.st);
    if (s.options & 8)
        EmuSetVT100Printer(run.st, "/dev/null");
    if (s.options & 16)
        EmuDecReqParms(run.st, 9600, 2, 7);
    EmuSetEnqString(run.st, (s.options & 32) ? "answer" : nullptr);
    return true;
}

void changeHalfway(const Setup& s, Run& run)
{
    if (s.options & 64) {
        EmuSetEmulation(run.st, s.second);
        if (s.options & 8)
            EmuSetVT100Printer(run.st, "/dev/null");
    }
    if (s.options & 128)
        EmuSetEmulationWindow(run.st, uint16_t(s.top + s.rows / 3), uint16_t(s.left + s.cols / 4),
                              uint16_t(s.rows - s.rows / 3), uint16_t(s.cols - s.cols / 4));
}

void feed(const Setup& s, Run& run, const uint8_t* data, size_t size)
{
    size_t half = size / 2;
    if (s.chunk == 0) {
        for (size_t i = 0; i < size; ++i) {
            if (i == half)
                changeHalfway(s, run);
            EmuPutChar(run.st, data[i]);
            checkInvariants(run.st);
        }
        return;
    }
    for (size_t at = 0; at < size;) {
        size_t n = std::min(s.chunk, (at < half ? half : size) - at);
        if (at == half)
            changeHalfway(s, run);
        if (n == 0) { // an empty first half
            changeHalfway(s, run);
            continue;
        }
        EmuPutString(run.st, data + at, uint32_t(n));
        checkInvariants(run.st);
        at += n;
    }
}

std::vector<uint8_t> cellsOf(const Run& run)
{
    std::vector<uint8_t> cells(size_t(run.psRows) * run.psCols * 2);
    uint16_t cb = uint16_t(cells.size());
    VioReadCellStr(cells.data(), &cb, 0, 0, run.ps);
    return cells;
}

void checkMargin(const Setup& s, const Run& run, const std::vector<uint8_t>& cells)
{
    for (uint16_t r = 0; r < run.psRows; ++r)
        for (uint16_t c = 0; c < run.psCols; ++c) {
            bool inside = r >= s.top && r < s.top + s.rows && c >= s.left && c < s.left + s.cols;
            const uint8_t* cell = &cells[(size_t(r) * run.psCols + c) * 2];
            if (!inside && (cell[0] != kMarginChar || cell[1] != kMarginAttr))
                std::abort();
        }
}

void finish(Run& run)
{
    EmuCloseEmulation(run.st);
    VioDestroyPS(run.ps);
}

} // namespace

// Bytes 0-5: emulation, rows, columns, window position, options, the emulation switched to
// halfway and how the bytes are handed over (per byte only, or also in pieces through
// EmuPutString, which must leave the same screen and cursor).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    Setup s;
    s.emulation = int16_t(data[0] % 6);
    s.rows = uint16_t(1 + data[1] % 64);
    s.cols = uint16_t(1 + data[2] % 160);
    s.top = data[3] & 3;
    s.left = (data[3] >> 2) & 3;
    s.options = data[4];
    s.second = int16_t(data[5] % 6);
    size_t chunk = data[5] / 6; // 0..42
    s.chunk = 0;
    data += 6;
    size -= 6;

    uint16_t oldDefault = EmuVTDfltAttr((s.options & 4) ? 0x1E : 0xFFFF);
    Run single;
    if (!start(s, single)) {
        EmuVTDfltAttr(oldDefault);
        return 0;
    }
    feed(s, single, data, size);
    uint16_t row = 0, col = 0;
    EmuGetCurs(single.st, &row, &col);
    std::vector<uint8_t> cells = cellsOf(single);
    checkMargin(s, single, cells);
    EmuClrHome(single.st);
    EmuShowBuf(single.st);
    checkMargin(s, single, cellsOf(single));
    finish(single); // before the second run: the printer file is locked while open

    if (chunk > 0) {
        Setup bulk = s;
        bulk.chunk = chunk * 8;
        Run strings;
        if (start(bulk, strings)) {
            feed(bulk, strings, data, size);
            uint16_t row2 = 0, col2 = 0;
            EmuGetCurs(strings.st, &row2, &col2);
            if (cellsOf(strings) != cells || row2 != row || col2 != col)
                std::abort();
            finish(strings);
        }
    }
    EmuVTDfltAttr(oldDefault);
    return 0;
}
