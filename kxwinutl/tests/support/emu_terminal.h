// A test terminal: an emulation drawing into a presentation space in memory, with the answers
// it sends to the host and the keyboard modes it reports collected, and its window shown in a
// compact text form:
//
//   |text of row 0| attrs of row 0      one line per window row; the attribute column appears
//   |text of row 1| attrs of row 1      only when some cell is not 07: "." for 07, letters
//   cursor r,c [region t-b] a=1C ...    for the others, named in the last line
//
// Characters show as their code page 437 glyphs. The cursor and region are window-relative
// and 0-based; a cursor column equal to the width is the pending-wrap position.
#pragma once

#include "kxwinutl/emu.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct EmulationState;

namespace emutest {

struct KbdCall {
    uint16_t code, value;
    bool operator==(const KbdCall&) const = default;
};

class Terminal {
public:
    // rows x cols window at (top, left) of a presentation space that is larger by the margins.
    Terminal(int16_t emulation, uint16_t rows, uint16_t cols, uint16_t top = 0, uint16_t left = 0,
             uint16_t bottomMargin = 0, uint16_t rightMargin = 0, bool kbdCallback = false);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void feed(std::string_view bytes);
    std::string screen() const;                   // the window, as above
    std::string row(uint16_t r) const;            // text of one window row
    std::string takeSent();                       // answers sent since the last call
    uint8_t charAt(uint16_t r, uint16_t c) const; // window-relative
    uint8_t attrAt(uint16_t r, uint16_t c) const;
    uint8_t psChar(uint16_t r, uint16_t c) const; // presentation-space coordinates
    std::pair<uint16_t, uint16_t> cursor() const; // window-relative, pending column = width

    EmulationState* emu = nullptr;
    HVPS ps = 0;
    uint16_t top, left, rows, cols;
    std::string sent;
    std::vector<KbdCall> kbdCalls;
    std::vector<std::vector<uint16_t>> scrollNotes; // row, col, rows, cols
};

std::string glyph(uint8_t b);

} // namespace emutest
