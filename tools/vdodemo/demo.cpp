#include "demo.h"

#include "kxwinutl/vdo.h"

#include <algorithm>

namespace vdodemo {

namespace {

constexpr uint8_t kBackdrop = 0xB0; // light shade
constexpr uint8_t kBackdropAttr = 0x17;
constexpr uint8_t kHelpAttr = 0x70;
constexpr uint32_t kHelpRows = 6, kHelpCols = 30;

const char* const kHelp[] = {
    " kxvdodemo",    " Tab     raise other window", " h j k l move the top window", " arrows  move it too",
    " q       quit",
};

void screenSize(uint16_t& rows, uint16_t& cols)
{
    VIOMODEINFO mode{};
    mode.cb = sizeof mode;
    VioGetMode(&mode, 0);
    rows = mode.row;
    cols = mode.col;
}

} // namespace

Demo::Demo(int16_t emulation, std::string stream) : emulation_(emulation), stream_(std::move(stream)) { }

Demo::~Demo() { tearDown(); }

void Demo::tearDown()
{
    if (emu_)
        EmuCloseEmulation(emu_);
    emu_ = nullptr;
    VdoRegisterAtermio(0);
    VdoTerminate();
}

void Demo::build()
{
    screenSize(rows_, cols_);
    const uint8_t backdrop[2] = {kBackdrop, kBackdropAttr};
    VioWrtNCell(backdrop, uint16_t(std::min(rows_ * cols_, 0xFFFF)), 0, 0, 0);
    VdoInitialize(0);
    // The emulation window: up to 24 x 80 from (1, 2).
    uint32_t termRows = std::clamp<int>(rows_ - 2, 1, 24), termCols = std::clamp<int>(cols_ - 4, 1, 80);
    termWindow_ = VdoCreateWindow(termRows, termCols, 1, 2, 1);
    // The help window hangs over the emulation window's lower right corner.
    uint32_t helpTop = std::min<uint32_t>(1 + termRows - kHelpRows + 2, uint32_t(std::max(0, rows_ - int(kHelpRows))));
    uint32_t helpLeft = std::min<uint32_t>(2 + termCols - kHelpCols + 6, uint32_t(std::max(0, cols_ - int(kHelpCols))));
    helpWindow_ = VdoCreateWindow(kHelpRows, kHelpCols, helpTop, helpLeft, 0);
    topWindow_ = helpWindow_;
    writeHelp();
    VdoRegisterAtermio(1);
    emu_ = EmuInitEmulation(0, 0, uint16_t(termRows), uint16_t(termCols), emulation_, nullptr, nullptr, termWindow_);
    if (emu_)
        EmuPutString(emu_, reinterpret_cast<const uint8_t*>(stream_.data()), uint32_t(stream_.size()));
    VdoRefreshScreen();
}

void Demo::writeHelp()
{
    const uint8_t blank[2] = {' ', kHelpAttr};
    VdoWindowWrtNCell(helpWindow_, blank, kHelpRows * kHelpCols, 0, 0);
    uint32_t row = 0;
    for (const char* line : kHelp)
        VdoWindowWrtCharStr(helpWindow_, line, row++, 0);
}

void Demo::moveTop(uint16_t direction)
{
    VdoMoveWindow(topWindow_, direction);
    VdoRefreshScreen();
}

bool Demo::key(const std::string& bytes)
{
    if (bytes == "q" || bytes == "Q")
        return false;
    if (bytes == "\t") {
        topWindow_ = topWindow_ == helpWindow_ ? termWindow_ : helpWindow_;
        VdoSetWindowOnTop(topWindow_);
        VdoRefreshScreen();
    } else if (bytes == "k" || bytes == "\x1b[A") {
        moveTop(0);
    } else if (bytes == "l" || bytes == "\x1b[C") {
        moveTop(1);
    } else if (bytes == "j" || bytes == "\x1b[B") {
        moveTop(2);
    } else if (bytes == "h" || bytes == "\x1b[D") {
        moveTop(3);
    }
    return true;
}

void Demo::followScreenSize()
{
    uint16_t rows = 0, cols = 0;
    screenSize(rows, cols);
    if (rows == rows_ && cols == cols_)
        return;
    tearDown();
    build();
}

} // namespace vdodemo
