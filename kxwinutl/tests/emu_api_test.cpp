// The engine's calls (creation, names, windows, cursor, output table) and the VIO calls of the
// memory presentation spaces they draw on.
#include "support/emu_terminal.h"

#include "emu/emu_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

using emutest::Terminal;

namespace {

using Pos = std::pair<uint16_t, uint16_t>;

TEST(Vio, CellsCursorModeAndScrolls)
{
    HVPS ps = 0;
    ASSERT_EQ(VioCreatePS(&ps, 3, 4, 0, 1, 0), 0);
    EXPECT_NE(ps, 0);
    EXPECT_EQ(VioCreatePS(&ps, 0, 4, 0, 1, 0), VIO_ERROR_INVALID_PARMS);
    VIOMODEINFO mode{};
    mode.cb = sizeof mode;
    ASSERT_EQ(VioGetMode(&mode, ps), 0);
    EXPECT_EQ(mode.row, 3);
    EXPECT_EQ(mode.col, 4);

    const uint8_t cells[] = {'a', 1, 'b', 2, 'c', 3, 'd', 4, 'e', 5, 'f', 6};
    ASSERT_EQ(VioWrtCellStr(cells, sizeof cells, 0, 2, ps), 0); // runs on into row 1
    uint8_t buf[24] = {};
    uint16_t cb = sizeof buf;
    ASSERT_EQ(VioReadCellStr(buf, &cb, 2, 2, ps), 0);
    EXPECT_EQ(cb, 4); // cut to what is left of the space
    cb = 6;
    ASSERT_EQ(VioReadCharStr(buf, &cb, 0, 2, ps), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), cb), "abcdef");
    EXPECT_EQ(VioReadCharStr(buf, &cb, 3, 0, ps), VIO_ERROR_ROW);
    EXPECT_EQ(VioWrtNCell(cells, 1, 0, 4, ps), VIO_ERROR_COL);

    const uint8_t fill[2] = {'.', 7};
    ASSERT_EQ(VioScrollRt(0, 0, 0xFFFF, 0xFFFF, 1, fill, ps), 0);
    cb = 8;
    VioReadCharStr(buf, &cb, 0, 0, ps);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), cb), ".  a.cde");
    ASSERT_EQ(VioScrollLf(0, 1, 1, 3, 1, fill, ps), 0);
    ASSERT_EQ(VioScrollDn(0, 0, 2, 3, 1, fill, ps), 0);
    ASSERT_EQ(VioScrollUp(1, 0, 2, 3, 0, fill, ps), 0); // zero lines: nothing
    cb = 12;
    VioReadCharStr(buf, &cb, 0, 0, ps);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), cb), "..... a..de.");
    ASSERT_EQ(VioScrollUp(1, 1, 2, 2, 5, fill, ps), 0); // lines beyond the height clear
    cb = 12;
    VioReadCharStr(buf, &cb, 0, 0, ps);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), cb), "............");

    ASSERT_EQ(VioSetCurPos(2, 3, ps), 0);
    EXPECT_EQ(VioSetCurPos(3, 0, ps), VIO_ERROR_ROW);
    uint16_t row = 0, col = 0;
    VioGetCurPos(&row, &col, ps);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 3);

    void* lvb = nullptr;
    uint16_t length = 0;
    ASSERT_EQ(VioGetBuf(&lvb, &length, ps), 0);
    EXPECT_EQ(length, 24);
    EXPECT_EQ(VioShowBuf(0, length, ps), 0);
    ASSERT_EQ(VioDestroyPS(ps), 0);
    EXPECT_EQ(VioDestroyPS(ps), VIO_ERROR_INVALID_HANDLE);
    EXPECT_EQ(VioGetCurPos(&row, &col, ps), VIO_ERROR_INVALID_HANDLE);
}

TEST(Vio, ScreenHandleZeroIsAMemoryScreen)
{
    VIOMODEINFO mode{};
    mode.cb = sizeof mode;
    ASSERT_EQ(VioGetMode(&mode, 0), 0);
    EXPECT_EQ(mode.row, 25);
    EXPECT_EQ(mode.col, 80);
    // An emulation on the screen must fit it.
    EXPECT_EQ(EmuInitEmulation(20, 0, 6, 80, EMU_VT100, nullptr, nullptr, 0), nullptr);
    EmulationState* st = EmuInitEmulation(20, 70, 5, 10, EMU_VT100, nullptr, nullptr, 0);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(EmuSetEmulationWindow(st, 0, 0, 26, 80), 0);
    EXPECT_EQ(st->usRows, 5);
    EmuCloseEmulation(st);
}

TEST(EmuApi, CreationChecks)
{
    HVPS ps = 0;
    ASSERT_EQ(VioCreatePS(&ps, 5, 5, 0, 1, 0), 0);
    EXPECT_EQ(EmuInitEmulation(0, 0, 2, 2, 6, nullptr, nullptr, ps), nullptr);
    EXPECT_EQ(EmuInitEmulation(0, 0, 2, 2, -1, nullptr, nullptr, ps), nullptr);
    EXPECT_EQ(EmuInitEmulation(0, 0, 0, 2, 0, nullptr, nullptr, ps), nullptr);
    EXPECT_EQ(EmuInitEmulation(0, 0, 2, 0, 0, nullptr, nullptr, ps), nullptr);
    // Other handles are taken at their word about the window's size.
    EmulationState* st = EmuInitEmulation(100, 100, 50, 50, EMU_TTY, nullptr, nullptr, ps);
    EXPECT_NE(st, nullptr);
    EmuCloseEmulation(st);
    EmuCloseEmulation(nullptr);
    VioDestroyPS(ps);
}

TEST(EmuApi, NamesAndNumbers)
{
    EXPECT_EQ(EmuEnumEmulations(), 6);
    const char* names[] = {"TTY", "ANSI-BBS", "ANSI-EXT", "VT100", "IBM 3101", "AVATAR"};
    for (int16_t i = 0; i < 6; ++i) {
        char buf[16] = {};
        uint16_t len = sizeof buf;
        ASSERT_EQ(EmuGetName(i, &len, buf), 0);
        EXPECT_STREQ(buf, names[i]);
        EXPECT_EQ(len, std::strlen(names[i]) + 1);
    }
    uint16_t len = 0;
    EXPECT_EQ(EmuGetName(EMU_ANSIBBS, &len, nullptr), 0);
    EXPECT_EQ(len, 9);
    char small[4];
    len = sizeof small;
    EXPECT_EQ(EmuGetName(EMU_ANSIBBS, &len, small), 122);
    EXPECT_EQ(len, 9);
    len = 20;
    EXPECT_EQ(EmuGetName(EMU_ANSIBBS, &len, nullptr), 87);
    EXPECT_EQ(EmuGetName(6, &len, small), 87);

    Terminal t(EMU_AVATAR, 2, 2);
    char buf[16];
    len = sizeof buf;
    ASSERT_EQ(EmuGetCurName(t.emu, &len, buf), 0);
    EXPECT_STREQ(buf, "AVATAR");
    EXPECT_EQ(EmuQueryEmulation(t.emu), EMU_AVATAR);
    int16_t n = -1;
    EXPECT_EQ(EmuCurEmulation(t.emu, &n), 0);
    EXPECT_EQ(n, EMU_AVATAR);
    EXPECT_EQ(EmuSetEmulation(t.emu, 7), 0);
    EXPECT_EQ(EmuQueryEmulation(t.emu), EMU_AVATAR);
    EXPECT_EQ(EmuSetEmulation(t.emu, EMU_IBM3101), 1);
    EXPECT_EQ(t.emu->fbSwitches, 3);
}

TEST(EmuApi, SetCursorPullsOrRefuses)
{
    struct Case {
        int16_t emulation;
        int16_t row, col;
        uint16_t result;
        Pos cursor;
    } cases[] = {
        {EMU_VT100, 2, 3, 1, {2, 3}},    {EMU_VT100, 9, 9, 1, {3, 4}}, {EMU_ANSIBBS, 9, 1, 1, {3, 1}},
        {EMU_AVATAR, -1, 9, 1, {1, 4}},  {EMU_TTY, 9, 1, 0, {1, 1}},   {EMU_IBM3101, 1, 5, 0, {1, 1}},
        {EMU_IBM3101, -1, 4, 1, {1, 4}}, {EMU_TTY, -2, 0, 0, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.emulation << " " << c.row << "," << c.col);
        Terminal t(c.emulation, 4, 5, 1, 2, 1, 1);
        ASSERT_EQ(EmuSetCurs(t.emu, 1, 1), 1);
        EXPECT_EQ(EmuSetCurs(t.emu, c.row, c.col), c.result);
        EXPECT_EQ(t.cursor(), c.cursor);
        uint16_t row = 0, col = 0;
        EmuGetCurs(t.emu, &row, &col); // output coordinates
        EXPECT_EQ(row, c.cursor.first + 1);
        EXPECT_EQ(col, c.cursor.second + 2);
        uint16_t outRow = 0, outCol = 0;
        VioGetCurPos(&outRow, &outCol, t.ps);
        EXPECT_EQ(outRow, row);
        EXPECT_EQ(outCol, col);
    }
}

TEST(EmuApi, CursorTrackingAndTakingTheCursor)
{
    HVPS ps = 0;
    ASSERT_EQ(VioCreatePS(&ps, 10, 10, 0, 1, 0), 0);
    VioSetCurPos(9, 9, ps);
    // The output's cursor is taken and pulled into the window.
    EmulationState* st = EmuInitEmulation(2, 2, 4, 4, EMU_ANSIBBS, nullptr, nullptr, ps);
    ASSERT_NE(st, nullptr);
    uint16_t row = 0, col = 0;
    EmuGetCurs(st, &row, &col);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(col, 5);
    VioGetCurPos(&row, &col, ps);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(col, 5);
    EXPECT_EQ(EmuCurUpdate(st, 0), 1);
    EmuSetCurs(st, 0, 0);
    VioGetCurPos(&row, &col, ps);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(EmuCurUpdate(st, 1), 0);
    VioGetCurPos(&row, &col, ps);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 2);
    EmuCloseEmulation(st);
    VioDestroyPS(ps);
}

TEST(EmuApi, WindowChangeKeepsOrNarrowsTheRegion)
{
    Terminal t(EMU_VT100, 8, 10, 0, 0, 4, 10);
    t.feed("\x1b[3;6r");
    ASSERT_EQ(EmuSetEmulationWindow(t.emu, 4, 0, 6, 20), 1);
    EXPECT_EQ(t.emu->usRegionTop, 4);
    EXPECT_EQ(t.emu->usRegionBottom, 5);
    EXPECT_EQ(t.emu->pTabStops[16], 1); // new columns get the default stops
    t.feed("\x1b[r");
    ASSERT_EQ(EmuSetEmulationWindow(t.emu, 0, 0, 12, 20), 1);
    EXPECT_EQ(t.emu->usRegionTop, 0);
    EXPECT_EQ(t.emu->usRegionBottom, 11);
    EXPECT_EQ(EmuSetEmulationWindow(t.emu, 0, 0, 0, 20), 0);

    Terminal a(EMU_ANSIBBS, 8, 10, 0, 0, 4, 10);
    a.emu->usRegionTop = 2; // ANSI emulations always take the whole window
    ASSERT_EQ(EmuSetEmulationWindow(a.emu, 1, 1, 5, 5), 1);
    EXPECT_EQ(a.emu->usRegionTop, 1);
    EXPECT_EQ(a.emu->usRegionBottom, 5);
}

TEST(EmuApi, ClearHomeNotifiesRowsUpToTheCursor)
{
    Terminal t(EMU_ANSIBBS, 5, 4, 2, 1, 0, 0);
    t.feed("ab\r\ncd\r\nef");
    EmuClrHome(t.emu);
    EXPECT_EQ(t.screen(), "\n|    |\n|    |\n|    |\n|    |\n|    |\ncursor 0,0\n");
    ASSERT_EQ(t.scrollNotes.size(), 1u);
    EXPECT_EQ(t.scrollNotes[0], (std::vector<uint16_t>{2, 1, 3, 4}));
}

// A stand-in output function recording what the engine asked of one slot.
std::vector<std::string> g_calls;
uint16_t recordWrtNCell(const uint8_t* cell, uint16_t count, uint16_t row, uint16_t col, HVIO)
{
    g_calls.push_back(std::string(1, char(cell[0])) + " x" + std::to_string(count) + " at " + std::to_string(row) +
                      "," + std::to_string(col));
    return 0;
}
uint16_t notSupported(VIOMODEINFO*, HVIO) { return 120; }

TEST(EmuApi, RegisteredOutputFunctionsReplaceTheVioCalls)
{
    EXPECT_EQ(EmuRegisterVioFn(16, nullptr), 87);
    Terminal t(EMU_ANSIBBS, 2, 6);
    ASSERT_EQ(EmuRegisterVioFn(15, reinterpret_cast<PFNEMUVIO>(&recordWrtNCell)), 0);
    g_calls.clear();
    t.feed("ab\x1b[K");
    EmuRegisterVioFn(15, nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a x1 at 0,0", "b x1 at 0,1", "  x4 at 0,2"}));
    EXPECT_EQ(t.row(0), "      ");
    t.feed("c");
    EXPECT_EQ(t.row(0), "  c   ");

    // A screen whose size cannot be read is taken at its word.
    ASSERT_EQ(EmuRegisterVioFn(6, reinterpret_cast<PFNEMUVIO>(&notSupported)), 0);
    EmulationState* st = EmuInitEmulation(0, 0, 100, 100, EMU_TTY, nullptr, nullptr, 0);
    EmuRegisterVioFn(6, nullptr);
    EXPECT_NE(st, nullptr);
    EmuCloseEmulation(st);
}

TEST(EmuApi, PutStringGivesTheSameScreenAsPutChar)
{
    std::mt19937 rng(7);
    const char* pieces[] = {"\x1b[",
                            "1;31m",
                            "\x1b[H",
                            "\x1b[K",
                            "\r\n",
                            "\t",
                            "\x08",
                            "\x1b[4h",
                            "\x1b[4l",
                            "\x1b(0",
                            "\x1b(B",
                            "\x0e",
                            "\x0f",
                            "\x1b[?7l",
                            "\x1b[?7h",
                            "\x1b[2;3r",
                            "\x1b"
                            "7",
                            "\x1b"
                            "8",
                            "\x16\x19\x02"
                            "ab\x03",
                            "\x19*\x04"};
    for (int16_t emulation = 0; emulation < 6; ++emulation) {
        for (int round = 0; round < 40; ++round) {
            std::string stream;
            for (int i = 0; i < 200; ++i) {
                if (rng() % 3 == 0)
                    stream += pieces[rng() % std::size(pieces)];
                else
                    stream += std::string(1 + rng() % 12, char('a' + rng() % 26));
            }
            SCOPED_TRACE(testing::Message() << "emulation " << emulation << " round " << round);
            Terminal bytes(emulation, 4, 7), pieces4(emulation, 4, 7);
            bytes.feed(stream);
            const auto* data = reinterpret_cast<const uint8_t*>(stream.data());
            for (size_t at = 0; at < stream.size(); at += 5)
                EmuPutString(pieces4.emu, data + at, uint32_t(std::min<size_t>(5, stream.size() - at)));
            EXPECT_EQ(pieces4.screen(), bytes.screen());
        }
    }
}

class PrinterFile : public testing::Test {
protected:
    void SetUp() override
    {
        path = std::filesystem::temp_directory_path() /
            ("emu-printer-" + std::to_string(getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove(path);
        name = path.string();
    }
    void TearDown() override { std::filesystem::remove(path); }
    std::string contents() const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::path path;
    std::string name;
};

TEST_F(PrinterFile, PrintScreenAndExtent)
{
    Terminal t(EMU_VT100, 3, 4);
    t.feed("\x1b[0i"); // no printer name: nothing
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(EmuSetVT100Printer(t.emu, name.c_str()), 0);
    t.feed("ab\r\ncd\r\nef\x1b[0i\x1b[2;3r\x1b[?19h\x1b[0i");
    EXPECT_EQ(contents(), "ab  \r\ncd  \r\nef  \r\ncd  \r\nef  \r\n");
    EXPECT_EQ(t.emu->hPrinter, 0u);
    t.feed("\x1b[15n");
    EXPECT_EQ(t.takeSent(), "\x1b[10n");
}

TEST_F(PrinterFile, AutoPrintOnLineFeedsAndWrap)
{
    Terminal t(EMU_VT100, 2, 3);
    EmuSetVT100Printer(t.emu, name.c_str());
    t.feed("\x1b[?5iab\nc\x0b\x0c"
           "defg\x1b[?4ih\n");
    // Each line feed prints the cursor row first with CR and its own control byte; an
    // automatic wrap prints the row with CR LF. The "c" in the last column leaves a pending
    // wrap that the two scrolling line feeds keep, so "d" starts a new row and "g" wraps again.
    EXPECT_EQ(contents(), "ab \r\n  c\r\x0b   \r\x0c   \r\ndef\r\n");
    EXPECT_EQ(t.emu->fbPrinter & 1, 0);
}

TEST_F(PrinterFile, PrinterControllerPassesBytesThrough)
{
    Terminal t(EMU_VT100, 2, 6);
    EmuSetVT100Printer(t.emu, name.c_str());
    std::string digits(100, '7');
    t.feed(std::string("x\x1b[5iab\0\x11\x13"
                       "c\x1b[2i\x1b\x1b[5i\x1b[",
                       22) +
           digits + "i\x1b[04iy");
    EXPECT_EQ(contents(), "abc\x1b[2i\x1b\x1b[" + digits + "i");
    EXPECT_EQ(t.row(0), "xy    ");
    EXPECT_EQ(t.emu->hPrinter, 0u);
}

TEST_F(PrinterFile, FileThatCannotBeOpened)
{
    Terminal t(EMU_VT100, 2, 6);
    std::string bad = "/nonexistent-dir/printer";
    ASSERT_EQ(EmuSetVT100Printer(t.emu, bad.c_str()), 0); // opened only when needed
    t.feed("\x1b[5iab\x1b[?5icd");
    EXPECT_EQ(t.row(0), "abcd  ");
    ASSERT_EQ(EmuSetVT100Printer(t.emu, name.c_str()), 0);
    t.feed("\x1b[?5i");
    EXPECT_EQ(t.emu->fbPrinter & 1, 1);
    EXPECT_EQ(EmuSetVT100Printer(t.emu, bad.c_str()), 0xFFFF);
    EXPECT_EQ(t.emu->pszPrinter, nullptr);
    EXPECT_EQ(t.emu->fbPrinter & 1, 0);
    EXPECT_EQ(EmuSetVT100Printer(t.emu, ""), 0);

    Terminal other(EMU_ANSIBBS, 2, 6);
    EXPECT_EQ(EmuSetVT100Printer(other.emu, name.c_str()), 0xFFFF);
}

TEST_F(PrinterFile, ExistingFileIsAppendedTo)
{
    {
        std::ofstream out(path, std::ios::binary);
        out << "earlier\n";
    }
    Terminal t(EMU_VT100, 1, 2);
    EmuSetVT100Printer(t.emu, name.c_str());
    t.feed("x\x1b[0i");
    EXPECT_EQ(contents(), "earlier\nx \r\n");
}

} // namespace
