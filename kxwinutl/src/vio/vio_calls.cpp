// VIO calls on presentation spaces in memory: creation, buffer, cursor and mode.
#include "vio/presentation_space.h"
#include "vio/terminal_screen.h"

#include <new>

using kxwinutl::vio::find;
using kxwinutl::vio::PresentationSpace;

namespace {

bool onTerminal(HVIO hvio) { return hvio == 0 && kxwinutl::vio::terminalAttached(); }

} // namespace

extern "C" {

KXWINUTL_API uint16_t VioCreatePS(HVPS* phvps, int16_t sDepth, int16_t sWidth, int16_t sFormat, int16_t sAttrs,
                                  HVPS /*hvpsReserved*/)
{
    if (!phvps || sDepth < 1 || sDepth > 255 || sWidth < 1 || sWidth > 255 || sFormat != 0 || sAttrs != 1)
        return VIO_ERROR_INVALID_PARMS;
    auto* ps = new (std::nothrow) PresentationSpace(uint16_t(sDepth), uint16_t(sWidth));
    if (!ps)
        return VIO_ERROR_NO_MEMORY;
    HVPS h = kxwinutl::vio::add(ps);
    if (h == 0) {
        delete ps;
        return VIO_ERROR_NO_MEMORY;
    }
    *phvps = h;
    return 0;
}

KXWINUTL_API uint16_t VioDestroyPS(HVPS hvps)
{
    PresentationSpace* ps = kxwinutl::vio::remove(hvps);
    if (!ps)
        return VIO_ERROR_INVALID_HANDLE;
    delete ps;
    return 0;
}

KXWINUTL_API uint16_t VioGetBuf(void** ppLVB, uint16_t* pcbLVB, HVIO hvio)
{
    PresentationSpace* ps = find(hvio);
    if (!ps)
        return VIO_ERROR_INVALID_HANDLE;
    if (!ppLVB || !pcbLVB)
        return VIO_ERROR_INVALID_PARMS;
    *ppLVB = ps->cells.data();
    *pcbLVB = ps->cells.size() > 0xFFFF ? uint16_t(0xFFFF) : uint16_t(ps->cells.size());
    return 0;
}

KXWINUTL_API uint16_t VioShowBuf(uint16_t offLVB, uint16_t cbLength, HVIO hvio)
{
    PresentationSpace* ps = find(hvio);
    if (!ps)
        return VIO_ERROR_INVALID_HANDLE;
    if (size_t(offLVB) + cbLength > ps->cells.size())
        return VIO_ERROR_INVALID_PARMS;
    if (onTerminal(hvio)) // the screen's buffer written directly: show that part
        kxwinutl::vio::syncCells(*ps, uint16_t(offLVB / 2 / ps->cols), uint16_t(offLVB / 2 % ps->cols), cbLength / 2u);
    return 0; // a memory space is its own display
}

KXWINUTL_API uint16_t VioGetCurPos(uint16_t* pusRow, uint16_t* pusColumn, HVIO hvio)
{
    PresentationSpace* ps = find(hvio);
    if (!ps)
        return VIO_ERROR_INVALID_HANDLE;
    if (pusRow)
        *pusRow = ps->curRow;
    if (pusColumn)
        *pusColumn = ps->curCol;
    return 0;
}

KXWINUTL_API uint16_t VioSetCurPos(uint16_t usRow, uint16_t usColumn, HVIO hvio)
{
    PresentationSpace* ps = find(hvio);
    if (!ps)
        return VIO_ERROR_INVALID_HANDLE;
    if (usRow >= ps->rows)
        return VIO_ERROR_ROW;
    if (usColumn >= ps->cols)
        return VIO_ERROR_COL;
    ps->curRow = usRow;
    ps->curCol = usColumn;
    if (onTerminal(hvio))
        kxwinutl::vio::syncCursor(*ps);
    return 0;
}

KXWINUTL_API uint16_t VioGetCurType(VIOCURSORINFO* pvioCursorInfo, HVIO hvio)
{
    PresentationSpace* ps = find(hvio);
    if (!ps)
        return VIO_ERROR_INVALID_HANDLE;
    if (!pvioCursorInfo)
        return VIO_ERROR_INVALID_PARMS;
    *pvioCursorInfo = ps->curType;
    return 0;
}

KXWINUTL_API uint16_t VioSetCurType(VIOCURSORINFO* pvioCursorInfo, HVIO hvio)
{
    PresentationSpace* ps = find(hvio);
    if (!ps)
        return VIO_ERROR_INVALID_HANDLE;
    if (!pvioCursorInfo)
        return VIO_ERROR_INVALID_PARMS;
    ps->curType = *pvioCursorInfo;
    if (onTerminal(hvio))
        kxwinutl::vio::syncCursor(*ps);
    return 0;
}

KXWINUTL_API uint16_t VioGetMode(VIOMODEINFO* pvioModeInfo, HVIO hvio)
{
    if (onTerminal(hvio))
        kxwinutl::vio::followTerminalSize();
    PresentationSpace* ps = find(hvio);
    if (!ps)
        return VIO_ERROR_INVALID_HANDLE;
    if (!pvioModeInfo || pvioModeInfo->cb < 8)
        return VIO_ERROR_INVALID_PARMS;
    VIOMODEINFO mode{};
    mode.cb = pvioModeInfo->cb;
    mode.fbType = 1; // text mode
    mode.color = 4;  // 16 colours
    mode.col = ps->cols;
    mode.row = ps->rows;
    mode.hres = uint16_t(ps->cols * 8);
    mode.vres = uint16_t(ps->rows * 16);
    uint16_t cb = pvioModeInfo->cb < sizeof mode ? pvioModeInfo->cb : uint16_t(sizeof mode);
    auto* out = reinterpret_cast<uint8_t*>(pvioModeInfo);
    const auto* in = reinterpret_cast<const uint8_t*>(&mode);
    for (uint16_t i = 0; i < cb; ++i)
        out[i] = in[i];
    return 0;
}

KXWINUTL_API uint16_t VioSetMode(VIOMODEINFO* pvioModeInfo, HVIO hvio)
{
    if (hvio != 0)
        return VIO_ERROR_INVALID_HANDLE;
    if (!pvioModeInfo || pvioModeInfo->cb < 8 || pvioModeInfo->row < 1 || pvioModeInfo->row > 255 ||
        pvioModeInfo->col < 1 || pvioModeInfo->col > 255)
        return VIO_ERROR_INVALID_PARMS;
    if (onTerminal(hvio)) { // a terminal keeps the size its user gave it
        PresentationSpace* ps = find(0);
        return pvioModeInfo->row == ps->rows && pvioModeInfo->col == ps->cols ? uint16_t(0)
                                                                              : uint16_t(VIO_ERROR_INVALID_PARMS);
    }
    kxwinutl::vio::resizeScreen(pvioModeInfo->row, pvioModeInfo->col);
    return 0;
}

} // extern "C"
