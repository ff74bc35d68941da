// Random bytes through every emulation in windows of every size from 1 x 1 up. The first
// bytes choose the emulation, the window and its place on a larger presentation space, and
// the options; the rest is the host's stream. After every byte the cursor and the region must
// lie in the window; at the end no cell outside the window may have changed.
#include "kxwinutl/emu.h"

#include "emu/emu_state.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <vector>

namespace {

constexpr uint8_t kMarginChar = 0xFE;
constexpr uint8_t kMarginAttr = 0x5A;

void sendByte(uint8_t, uintptr_t) {}
void kbdMode(uint16_t, uint16_t, uintptr_t) {}
void scrollNotify(uint16_t row, uint16_t col, uint16_t rows, uint16_t cols, uintptr_t user)
{
    auto* st = reinterpret_cast<const EmulationState*>(user);
    if (st && (row < st->usTop || col != st->usLeft || rows == 0 || cols != st->usCols ||
               row + rows > st->usTop + st->usRows))
        std::abort();
}

void checkInvariants(const EmulationState* st)
{
    uint16_t lastRow = uint16_t(st->usTop + st->usRows - 1);
    uint16_t lastCol = uint16_t(st->usLeft + st->usCols - 1);
    uint16_t maxCol = st->sEmulation == EMU_VT100 ? uint16_t(lastCol + 1) : lastCol;
    if (st->usCurRow < st->usTop || st->usCurRow > lastRow || st->usCurCol < st->usLeft ||
        st->usCurCol > maxCol || st->usRegionTop < st->usTop || st->usRegionBottom > lastRow ||
        st->usRegionTop > st->usRegionBottom)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    int16_t emulation = int16_t(data[0] % 6);
    uint16_t rows = uint16_t(1 + data[1] % 64);
    uint16_t cols = uint16_t(1 + data[2] % 160);
    uint16_t top = data[3] & 3, left = (data[3] >> 2) & 3;
    uint8_t options = data[4];
    int16_t second = int16_t(data[5] % 6);
    data += 6;
    size -= 6;

    HVPS ps = 0;
    uint16_t psRows = uint16_t(top + rows + 1), psCols = uint16_t(left + cols + 1);
    if (VioCreatePS(&ps, int16_t(psRows), int16_t(psCols), 0, 1, 0) != 0)
        return 0;
    const uint8_t margin[2] = {kMarginChar, kMarginAttr};
    VioWrtNCell(margin, uint16_t(psRows * psCols), 0, 0, ps);
    const uint8_t blank[2] = {' ', 7};
    for (uint16_t r = top; r < top + rows; ++r)
        VioWrtNCell(blank, cols, r, left, ps);

    EmuCallbacks callbacks{(options & 1) ? sendByte : nullptr, (options & 2) ? kbdMode : nullptr,
                           scrollNotify};
    EmulationState* st = EmuInitEmulation2(top, left, rows, cols, emulation, &callbacks, ps, 0);
    if (!st) {
        VioDestroyPS(ps);
        return 0;
    }
    st->ulUser = reinterpret_cast<uintptr_t>(st);
    uint16_t oldDefault = EmuVTDfltAttr((options & 4) ? 0x1E : 0xFFFF);
    if (options & 8)
        EmuSetVT100Printer(st, "/dev/null");
    if (options & 16)
        EmuDecReqParms(st, 9600, 2, 7);
    EmuSetEnqString(st, (options & 32) ? "answer" : nullptr);

    size_t half = size / 2;
    for (size_t i = 0; i < size; ++i) {
        if (i == half && (options & 64)) {
            EmuSetEmulation(st, second);
            if (options & 8)
                EmuSetVT100Printer(st, "/dev/null");
        }
        if (i == half && (options & 128))
            EmuSetEmulationWindow(st, uint16_t(top + rows / 3), uint16_t(left + cols / 4),
                                  uint16_t(rows - rows / 3), uint16_t(cols - cols / 4));
        EmuPutChar(st, data[i]);
        checkInvariants(st);
    }
    EmuClrHome(st);
    EmuShowBuf(st);

    std::vector<uint8_t> cells(size_t(psCols) * 2);
    for (uint16_t r = 0; r < psRows; ++r) {
        uint16_t cb = uint16_t(cells.size());
        VioReadCellStr(cells.data(), &cb, r, 0, ps);
        for (uint16_t c = 0; c < psCols; ++c) {
            bool inside = r >= top && r < top + rows && c >= left && c < left + cols;
            if (!inside && (cells[c * 2] != kMarginChar || cells[c * 2 + 1] != kMarginAttr))
                std::abort();
        }
    }
    EmuVTDfltAttr(oldDefault);
    EmuCloseEmulation(st);
    VioDestroyPS(ps);
    return 0;
}
