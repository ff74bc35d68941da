// The cursor calls: which window shows the cursor, its shape and place in each window.
#include "vdo/manager.h"

using namespace kxwinutl::vdo;

extern "C" {

KXWINUTL_API uint16_t VdoWindowSetCursorWindow(uint16_t hwnd)
{
    Lock lock(manager().mutex);
    if (!window(hwnd))
        return VDO_ERROR_INVALID_HANDLE;
    manager().cursorWindow = hwnd;
    return 0;
}

KXWINUTL_API uint16_t VdoWindowGetCursorWindow(void)
{
    Lock lock(manager().mutex);
    return manager().cursorWindow;
}

KXWINUTL_API uint16_t VdoWindowSetCursor(uint16_t hwnd, int32_t fTakesCursor)
{
    Lock lock(manager().mutex);
    DisplayObject* o = window(hwnd);
    if (!o)
        return VDO_ERROR_INVALID_HANDLE;
    o->fTakesCursor = fTakesCursor;
    return 0;
}

KXWINUTL_API uint16_t VdoWindowGetCursor(uint16_t hwnd, int32_t* pfTakesCursor)
{
    Lock lock(manager().mutex);
    DisplayObject* o = window(hwnd);
    if (pfTakesCursor)
        *pfTakesCursor = o ? o->fTakesCursor : 0;
    return o ? 0 : VDO_ERROR_INVALID_HANDLE;
}

KXWINUTL_API uint16_t VdoWindowSetCursorType(uint16_t hwnd, const VIOCURSORINFO* pType)
{
    Lock lock(manager().mutex);
    DisplayObject* o = window(hwnd);
    if (!o)
        return VDO_ERROR_INVALID_HANDLE;
    if (pType)
        o->CursorType = *pType;
    return 0;
}

KXWINUTL_API uint16_t VdoWindowGetCursorType(uint16_t hwnd, VIOCURSORINFO* pType)
{
    Lock lock(manager().mutex);
    DisplayObject* o = window(hwnd);
    if (!o)
        return VDO_ERROR_INVALID_HANDLE;
    if (pType)
        *pType = o->CursorType;
    return 0;
}

KXWINUTL_API uint16_t VdoWindowSetCursorDfltType(const VIOCURSORINFO* pType)
{
    Lock lock(manager().mutex);
    if (pType)
        manager().defaultCursorType = *pType;
    return 0;
}

KXWINUTL_API uint16_t VdoWindowGetCursorDfltType(VIOCURSORINFO* pType)
{
    Lock lock(manager().mutex);
    if (pType)
        *pType = manager().defaultCursorType;
    return 0;
}

KXWINUTL_API uint16_t VdoWindowSetCursorPos(uint16_t hwnd, uint32_t ulRow, uint32_t ulCol)
{
    Lock lock(manager().mutex);
    DisplayObject* o = window(hwnd);
    if (!o || ulRow >= o->ulRows || ulCol >= o->ulCols)
        return VDO_ERROR_INVALID_HANDLE;
    o->ulCurRow = ulRow;
    o->ulCurCol = ulCol;
    return 0;
}

KXWINUTL_API uint16_t VdoWindowGetCursorPos(uint16_t hwnd, uint32_t* pulRow, uint32_t* pulCol)
{
    Lock lock(manager().mutex);
    DisplayObject* o = window(hwnd);
    if (!o)
        return VDO_ERROR_INVALID_HANDLE;
    if (pulRow)
        *pulRow = o->ulCurRow;
    if (pulCol)
        *pulCol = o->ulCurCol;
    return 0;
}

} // extern "C"
