// The text-window manager on a memory screen (handle 0 made a memory screen of a chosen size):
// stacking, restoring covered cells, change marks, the cursor window, TTY output, moving and
// resizing, and the emulations drawing into windows.
#include "kxwinutl/emu.h"
#include "kxwinutl/vdo.h"
#include "vio/presentation_space.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint8_t kMarker = '#';

class Vdo : public ::testing::Test {
protected:
    void start(uint16_t rows, uint16_t cols)
    {
        kxwinutl::vio::useMemoryScreen(rows, cols);
        ASSERT_NE(VdoInitialize(0), nullptr);
    }
    void TearDown() override { VdoTerminate(); }

    static std::string screenRow(uint16_t row)
    {
        VIOMODEINFO mode{};
        mode.cb = sizeof mode;
        VioGetMode(&mode, 0);
        std::string text(mode.col, '\0');
        uint16_t cb = mode.col;
        VioReadCharStr(reinterpret_cast<uint8_t*>(text.data()), &cb, row, 0, 0);
        return text;
    }
    static uint8_t screenAttr(uint16_t row, uint16_t col)
    {
        uint8_t cell[2] = {};
        uint16_t cb = 2;
        VioReadCellStr(cell, &cb, row, col, 0);
        return cell[1];
    }
    // Covers the whole screen with marker cells: after the next refresh, every cell the
    // manager wrote shows its content and every cell it left alone still shows the marker.
    static void markScreen()
    {
        const uint8_t cell[2] = {kMarker, 0x70};
        VioWrtNCell(cell, 0xFFFF, 0, 0, 0);
    }
    static VdoStackEntry entry(uint16_t hwnd, uint32_t row, uint32_t col)
    {
        DisplayObject* o = VdoQueryWindowObject(hwnd);
        return o->pStack[row * o->ulCols + col];
    }
    static VIOCURSORINFO screenCursorType()
    {
        VIOCURSORINFO ci{};
        VioGetCurType(&ci, 0);
        return ci;
    }
};

TEST_F(Vdo, PrimalObjectCopiesTheScreenAndTerminateRestoresTheCursor)
{
    kxwinutl::vio::useMemoryScreen(4, 10);
    VioWrtCharStr(reinterpret_cast<const uint8_t*>("hello"), 5, 1, 2, 0);
    VioSetCurPos(3, 7, 0);
    DisplayObject* primal = VdoInitialize(0);
    ASSERT_NE(primal, nullptr);
    EXPECT_EQ(VdoGetPrimalObject(), primal);
    EXPECT_EQ(VdoQueryScreenRows(), 4u);
    EXPECT_EQ(VdoQueryScreenCols(), 10u);
    uint8_t text[5] = {};
    uint32_t length = 5;
    ASSERT_EQ(VdoWindowReadCharStr(0, text, &length, 1, 2), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), length), "hello");

    uint16_t w = VdoCreateWindow(2, 3, 0, 0, 1);
    VdoWindowSetCursorPos(w, 1, 1);
    VdoRefreshScreen();
    uint16_t row = 0, col = 0;
    VioGetCurPos(&row, &col, 0);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 1);
    VdoTerminate();
    VioGetCurPos(&row, &col, 0);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 7);
    EXPECT_EQ(VdoGetPrimalObject(), nullptr);
}

TEST_F(Vdo, HideRestoresExactlyTheCoveredCellsAndRewritesOnlyThose)
{
    start(6, 12);
    uint16_t low = VdoCreateWindow(3, 6, 1, 1, 0);
    VdoWindowWrtCharStrAtt(low, "abcdefghijklmnopqr", 0, 0, 0x1E);
    VdoRefreshScreen();

    uint16_t top = VdoCreateWindow(3, 4, 2, 4, 0); // half over low, half over the primal
    VdoWindowWrtCharStrAtt(top, "WXYZWXYZWXYZ", 0, 0, 0x4F);
    VdoRefreshScreen();
    EXPECT_EQ(screenRow(2), " ghiWXYZ    ");
    EXPECT_EQ(screenAttr(2, 4), 0x4F);

    markScreen();
    ASSERT_EQ(VdoHideWindow(top, 1), 0);
    EXPECT_EQ(screenRow(0), "############");
    EXPECT_EQ(screenRow(1), "############");
    EXPECT_EQ(screenRow(2), "####jkl ####");
    EXPECT_EQ(screenRow(3), "####pqr ####");
    EXPECT_EQ(screenRow(4), "####    ####");
    EXPECT_EQ(screenAttr(2, 4), 0x1E); // low's attribute came back with its character
    EXPECT_EQ(screenAttr(2, 7), 0x07); // the primal object's cell

    // Showing it again draws all of it, and nothing else.
    markScreen();
    VdoShowWindow(top, 1);
    EXPECT_EQ(screenRow(1), "############");
    EXPECT_EQ(screenRow(2), "####WXYZ####");
    EXPECT_EQ(screenRow(4), "####WXYZ####");
}

TEST_F(Vdo, ThreeWindowsOnOneCell)
{
    start(5, 5);
    uint16_t bottom = VdoCreateWindow(1, 1, 2, 2, 0);
    uint16_t middle = VdoCreateWindow(1, 1, 2, 2, 0);
    uint16_t top = VdoCreateWindow(1, 1, 2, 2, 0);
    VdoWindowWrtCharStr(bottom, "b", 0, 0);
    VdoWindowWrtCharStr(middle, "m", 0, 0);
    VdoWindowWrtCharStr(top, "t", 0, 0);
    VdoRefreshScreen();
    EXPECT_EQ(screenRow(2), "  t  ");
    EXPECT_EQ(entry(middle, 0, 0).usAbove, top);
    EXPECT_EQ(entry(middle, 0, 0).usBelow, bottom);
    EXPECT_EQ(VdoIsWindowOnTop(middle), 0);

    VdoHideWindow(middle, 1);
    EXPECT_EQ(screenRow(2), "  t  ");
    EXPECT_EQ(entry(top, 0, 0).usBelow, bottom);
    EXPECT_EQ(entry(bottom, 0, 0).usAbove, top);
    EXPECT_EQ(VdoIsWindowOnTop(top), 1);

    VdoHideWindow(top, 1);
    EXPECT_EQ(screenRow(2), "  b  ");
    EXPECT_EQ(entry(bottom, 0, 0).usAbove, 0);
    EXPECT_EQ(entry(bottom, 0, 0).usBelow, 0);

    // Raising the middle one puts it over the bottom one; showing top puts it over both.
    VdoShowWindow(middle, 0);
    VdoShowWindow(top, 1);
    EXPECT_EQ(screenRow(2), "  t  ");
    VdoSetWindowOnTop(bottom);
    VdoRefreshScreen();
    EXPECT_EQ(screenRow(2), "  b  ");
    VdoCloseWindow(bottom);
    VdoRefreshScreen();
    EXPECT_EQ(screenRow(2), "  t  ");
    VdoCloseWindow(top);
    EXPECT_EQ(screenRow(2), "  m  ");
}

TEST_F(Vdo, AnEqualWriteMarksNothingAndARefreshThenWritesNothing)
{
    start(3, 8);
    uint16_t w = VdoCreateWindow(2, 4, 1, 2, 0);
    EXPECT_EQ(VdoWindowWrtCharStrAtt(w, "ab", 0, 0, 0x07), 2u);
    VdoRefreshScreen();
    DisplayObject* o = VdoQueryWindowObject(w);
    EXPECT_EQ(o->fChanged, 0);

    EXPECT_EQ(VdoWindowWrtCharStrAtt(w, "ab", 0, 0, 0x07), 2u);
    EXPECT_EQ(o->pChanged[0], 0);
    EXPECT_EQ(o->pChanged[1], 0);
    markScreen();
    VdoRefreshScreen();
    EXPECT_EQ(screenRow(1), "########");

    const uint8_t cell[2] = {'b', 0x07};
    VdoWindowWrtNCell(w, cell, 2, 0, 0); // 'a' changes, 'b' stays
    EXPECT_EQ(o->pChanged[0], 1);
    EXPECT_EQ(o->pChanged[1], 0);
    VdoRefreshScreen();
    EXPECT_EQ(screenRow(1), "##b#####");
}

TEST_F(Vdo, CursorHidesUnderAnotherWindowAndComesBack)
{
    start(10, 20);
    uint16_t term = VdoCreateWindow(5, 10, 2, 3, 1);
    EXPECT_EQ(VdoWindowGetCursorWindow(), term);
    VIOCURSORINFO shape{0, 15, 1, 0};
    VdoWindowSetCursorType(term, &shape);
    ASSERT_EQ(VdoWindowSetCursorPos(term, 1, 4), 0);
    EXPECT_EQ(VdoWindowSetCursorPos(term, 5, 0), VDO_ERROR_INVALID_HANDLE);
    VdoRefreshScreen();
    uint16_t row = 0, col = 0;
    VioGetCurPos(&row, &col, 0);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 7);
    EXPECT_EQ(screenCursorType().yStart, 0);

    uint16_t popup = VdoCreateWindow(2, 2, 3, 7, 0);
    VdoRefreshScreen();
    EXPECT_EQ(VdoWindowGetCursorWindow(), term);
    EXPECT_EQ(screenCursorType().attr, 0xFFFF);

    VdoHideWindow(popup, 1);
    EXPECT_EQ(screenCursorType().attr, 0);
    EXPECT_EQ(screenCursorType().yStart, 0);

    VdoShowWindow(popup, 1);
    VdoCloseWindow(popup);
    EXPECT_EQ(screenCursorType().attr, 0);
}

struct TtyCase {
    const char* name;
    uint32_t startCol;
    std::string text;
    uint32_t row, col; // cursor afterwards
    uint32_t written;
    const char* row0; // the window's first row afterwards (8 columns shown)
};

TEST_F(Vdo, TtyOutput)
{
    start(25, 80);
    const TtyCase cases[] = {
        {"tab at column 8 moves 8", 8, "\t", 0, 16, 0, "........"},
        {"tab at column 0 moves 8", 0, "\tx", 0, 9, 1, "        "},
        {"tab at column 77 ends at the row's end", 77, "\t", 0, 80, 0, "........"},
        {"backspace at column 0 stays", 0, "\b\bq", 0, 1, 1, "q......."},
        {"backspace moves back", 3, "\bq", 0, 3, 1, "..q....."},
        {"carriage return", 5, "\rab", 0, 2, 2, "ab......"},
        {"line feed keeps the column", 2, "\nc", 1, 3, 1, "........"},
        {"bell writes nothing", 0, "\a", 0, 0, 0, "........"},
        {"80 characters leave the cursor at 80", 0, std::string(80, 'z'), 0, 80, 80, "zzzzzzzz"},
        {"the 81st goes to the next row", 0, std::string(81, 'z'), 1, 1, 81, "zzzzzzzz"},
    };
    for (const TtyCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t w = VdoCreateWindow(3, 80, 0, 0, 0);
        VdoSetWindowDefaultCell(w, '.', 7);
        VdoScrollWindowUp(w, nullptr, 3);
        EXPECT_EQ(VdoWindowWrtTTYAtPos(w, c.text.c_str(), 0, c.startCol), c.written);
        uint32_t row = 0, col = 0;
        VdoWindowGetCursorPos(w, &row, &col);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(col, c.col);
        uint8_t text[8] = {};
        uint32_t length = 8;
        VdoWindowReadCharStr(w, text, &length, 0, 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 8), c.row0);
        VdoCloseWindow(w);
    }
}

TEST_F(Vdo, LineFeedOnTheLastRowScrollsWithTheFillCell)
{
    start(10, 10);
    uint16_t w = VdoCreateWindow(2, 3, 0, 0, 0);
    VdoSetWindowDefaultCell(w, '-', 0x12);
    VdoWindowWrtTTY(w, "abc");
    VdoWindowWrtTTY(w, "de\nf"); // wraps to row 1, then the line feed scrolls
    uint8_t cells[12] = {};
    uint32_t length = sizeof cells;
    VdoWindowReadCellStr(w, cells, &length, 0, 0);
    ASSERT_EQ(length, 12u);
    const uint8_t expected[12] = {'d', 7, 'e', 7, ' ', 7, '-', 0x12, '-', 0x12, 'f', 0x12};
    EXPECT_EQ(std::basic_string<uint8_t>(cells, 12), std::basic_string<uint8_t>(expected, 12));
    uint32_t row = 0, col = 0;
    VdoWindowGetCursorPos(w, &row, &col);
    EXPECT_EQ(row, 1u);
    EXPECT_EQ(col, 3u);
}

TEST_F(Vdo, ResizeKeepsTheTopLeftAndTheCursorInside)
{
    start(10, 20);
    uint16_t w = VdoCreateWindow(4, 6, 1, 1, 1);
    VdoWindowWrtCharStr(w, "abcdefghijklmnopqrstuvwx", 0, 0);
    VdoWindowSetCursorPos(w, 3, 5);
    VdoRefreshScreen();
    ASSERT_EQ(VdoSetWindowSize(w, 2, 3), 1);
    DisplayObject* o = VdoQueryWindowObject(w);
    EXPECT_EQ(o->ulRows, 2u);
    EXPECT_EQ(o->ulCols, 3u);
    EXPECT_EQ(o->ulCurRow, 1u);
    EXPECT_EQ(o->ulCurCol, 2u);
    EXPECT_EQ(screenRow(1).substr(0, 8), " abc    ");
    EXPECT_EQ(screenRow(2).substr(0, 8), " ghi    ");
    EXPECT_EQ(screenRow(3).substr(0, 8), "        ");

    ASSERT_EQ(VdoSetWindowSize(w, 3, 0), 1); // 0 keeps the columns
    o = VdoQueryWindowObject(w);
    EXPECT_EQ(o->ulCols, 3u);
    EXPECT_EQ(screenRow(2).substr(0, 8), " ghi    ");
    // Larger than the screen: cut at the edges.
    ASSERT_EQ(VdoSetWindowSize(w, 50, 50), 1);
    o = VdoQueryWindowObject(w);
    EXPECT_EQ(o->ulRows, 9u);
    EXPECT_EQ(o->ulCols, 19u);
    EXPECT_EQ(VdoSetWindowSize(999, 1, 1), 0);
}

TEST_F(Vdo, MovesStopAtTheScreenEdges)
{
    start(8, 10);
    uint16_t w = VdoCreateWindow(3, 4, 4, 5, 0);
    VdoWindowWrtCharStr(w, "xxxxxxxxxxxx", 0, 0);
    for (int i = 0; i < 5; ++i)
        VdoMoveWindow(w, 2); // down
    DisplayObject* o = VdoQueryWindowObject(w);
    EXPECT_EQ(o->ulTop, 5u); // last row on the screen's last row
    for (int i = 0; i < 5; ++i)
        VdoMoveWindow(w, 1); // right
    EXPECT_EQ(o->ulLeft, 6u);
    for (int i = 0; i < 9; ++i) {
        VdoMoveWindow(w, 0);
        VdoMoveWindow(w, 3);
    }
    EXPECT_EQ(o->ulTop, 0u);
    EXPECT_EQ(o->ulLeft, 0u);
    VdoRefreshScreen();
    EXPECT_EQ(screenRow(0), "xxxx      ");
    EXPECT_EQ(screenRow(3), "          "); // the cells it left show the primal object again

    EXPECT_EQ(VdoSetWindowPos(w, 6, 0), 0); // would pass the bottom edge
    EXPECT_EQ(VdoSetWindowPos(w, 0, 7), 0);
    EXPECT_EQ(VdoSetWindowPos(w, 5, 6), 1);
    VdoRefreshScreen();
    EXPECT_EQ(screenRow(0), "          ");
    EXPECT_EQ(screenRow(7), "      xxxx");
    EXPECT_EQ(VdoSetWindowPos(77, 0, 0), 0);
    EXPECT_EQ(VdoMoveWindow(77, 0), VDO_ERROR_INVALID_HANDLE);
}

TEST_F(Vdo, WindowsPassingTheScreenEdgeAreCut)
{
    start(5, 10);
    uint16_t w = VdoCreateWindow(4, 8, 3, 6, 0);
    DisplayObject* o = VdoQueryWindowObject(w);
    EXPECT_EQ(o->ulRows, 2u);
    EXPECT_EQ(o->ulCols, 4u);
    uint16_t far = VdoCreateWindow(2, 2, 40, 40, 0); // pulled back onto the last cell
    o = VdoQueryWindowObject(far);
    EXPECT_EQ(o->ulTop, 4u);
    EXPECT_EQ(o->ulLeft, 9u);
    EXPECT_EQ(o->ulRows, 1u);
    EXPECT_EQ(o->ulCols, 1u);
    EXPECT_EQ(VdoWindowWrtCharStr(w, "0123456789", 0, 0), 8u); // stops at the last cell
    VdoRefreshScreen();
    EXPECT_EQ(screenRow(3), "      0123");
    EXPECT_EQ(screenRow(4), "      456 "); // the last cell shows the later window
}

TEST_F(Vdo, ASecondHideDoesNothing)
{
    start(4, 6);
    uint16_t low = VdoCreateWindow(2, 2, 1, 1, 0);
    uint16_t high = VdoCreateWindow(2, 2, 1, 2, 0);
    VdoWindowWrtCharStr(low, "LLLL", 0, 0);
    VdoWindowWrtCharStr(high, "HHHH", 0, 0);
    VdoHideWindow(high, 0);
    EXPECT_EQ(VdoHideWindow(high, 0), 0);
    VdoRefreshScreen();
    EXPECT_EQ(screenRow(1), " LL   ");
    EXPECT_EQ(entry(low, 0, 1).usAbove, 0);
    // A write into the hidden window does not reach the screen.
    VdoWindowWrtCharStr(high, "hh", 0, 0);
    VdoRefreshScreen();
    EXPECT_EQ(screenRow(1), " LL   ");
    VdoCloseWindow(high); // closing hides once more
    VdoRefreshScreen();
    EXPECT_EQ(screenRow(1), " LL   ");
    EXPECT_EQ(entry(low, 0, 1).usAbove, 0);
    EXPECT_EQ(entry(low, 0, 1).usBelow, 0);
    EXPECT_EQ(VdoCreateWindow(1, 1, 0, 0, 0), high); // the lowest free handle is reused
}

TEST_F(Vdo, InvalidHandlesAndNullArguments)
{
    start(4, 6);
    const uint8_t cell[2] = {'x', 7};
    uint32_t length = 2, row = 0, col = 0;
    uint8_t buf[2];
    int32_t takes = 5;
    EXPECT_EQ(VdoShowWindow(9, 0), VDO_ERROR_INVALID_HANDLE);
    EXPECT_EQ(VdoHideWindow(9, 0), VDO_ERROR_INVALID_HANDLE);
    EXPECT_EQ(VdoCloseWindow(9), VDO_ERROR_INVALID_HANDLE);
    EXPECT_EQ(VdoRefreshWindow(9), VDO_ERROR_INVALID_HANDLE);
    EXPECT_EQ(VdoWindowWrtNCell(9, cell, 1, 0, 0), 0u);
    EXPECT_EQ(VdoWindowWrtCharStr(0, nullptr, 0, 0), 0u);
    EXPECT_EQ(VdoWindowWrtTTY(9, "x"), 0u);
    EXPECT_EQ(VdoWindowReadCellStr(9, buf, &length, 0, 0), VDO_ERROR_INVALID_HANDLE);
    EXPECT_EQ(VdoWindowGetCursorPos(9, &row, &col), VDO_ERROR_INVALID_HANDLE);
    EXPECT_EQ(VdoWindowGetCursor(9, &takes), VDO_ERROR_INVALID_HANDLE);
    EXPECT_EQ(takes, 0);
    EXPECT_EQ(VdoWindowSetCursorWindow(9), VDO_ERROR_INVALID_HANDLE);
    EXPECT_EQ(VdoIsWindowOnTop(9), 0);
    EXPECT_EQ(VdoCreateDisplayObject(nullptr, 0, 4, 7, ' '), nullptr);
}

TEST_F(Vdo, CallerRecordsGetSeparateArrays)
{
    start(4, 6);
    DisplayObject record;
    ASSERT_EQ(VdoCreateDisplayObject(&record, 2, 3, 0x1F, '*'), &record);
    ASSERT_NE(record.pCells, nullptr);
    EXPECT_EQ(record.pCells[0], '*');
    EXPECT_EQ(record.pCells[11], 0x1F);
    EXPECT_EQ(VdoFreeDisplayObject(&record, 0), 0);
    EXPECT_EQ(record.pCells, nullptr);
    EXPECT_EQ(VdoFreeDisplayObject(nullptr, 1), 0);
}

TEST_F(Vdo, EmulationsDrawIntoWindows)
{
    start(12, 30);
    uint16_t w = VdoCreateWindow(4, 10, 3, 5, 1);
    VdoRegisterAtermio(1);
    EmulationState* emu = EmuInitEmulation(0, 0, 4, 10, 1, nullptr, nullptr, w);
    ASSERT_NE(emu, nullptr);
    const char stream[] = "\x1b[2J\x1b[1;1H\x1b[1;31mred\x1b[0m\r\nline2\r\n3\r\n4\r\n5";
    EmuPutString(emu, reinterpret_cast<const uint8_t*>(stream), sizeof stream - 1);
    VdoRefreshScreen();
    EXPECT_EQ(screenRow(3).substr(5, 10), "line2     "); // scrolled up by one
    EXPECT_EQ(screenRow(6).substr(5, 10), "5         ");
    EXPECT_EQ(screenRow(2), std::string(30, ' ')); // nothing outside the window
    uint16_t row = 0, col = 0;
    VioGetCurPos(&row, &col, 0);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(col, 6);

    const char colour[] = "\x1b[1;1H\x1b[1;31mX";
    EmuPutString(emu, reinterpret_cast<const uint8_t*>(colour), sizeof colour - 1);
    VdoRefreshScreen();
    EXPECT_EQ(screenRow(3).substr(5, 2), "Xi");
    EXPECT_EQ(screenAttr(3, 5), 0x0C); // bright red on black
    EmuCloseEmulation(emu);
    VdoRegisterAtermio(0);
}

} // namespace
