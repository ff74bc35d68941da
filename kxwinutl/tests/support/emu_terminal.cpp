#include "support/emu_terminal.h"

#include "emu/emu_state.h"

#include <cstdio>
#include <map>
#include <stdexcept>

namespace emutest {

namespace {

const char* const kGlyphs[256] = {
#include "support/cp437.inc"
};

void sendByte(uint8_t b, uintptr_t user) { reinterpret_cast<Terminal*>(user)->sent.push_back(char(b)); }
void kbdMode(uint16_t code, uint16_t value, uintptr_t user)
{
    reinterpret_cast<Terminal*>(user)->kbdCalls.push_back({code, value});
}
void scrollNotify(uint16_t row, uint16_t col, uint16_t rows, uint16_t cols, uintptr_t user)
{
    reinterpret_cast<Terminal*>(user)->scrollNotes.push_back({row, col, rows, cols});
}

} // namespace

std::string glyph(uint8_t b) { return kGlyphs[b]; }

Terminal::Terminal(int16_t emulation, uint16_t rows_, uint16_t cols_, uint16_t top_, uint16_t left_,
                   uint16_t bottomMargin, uint16_t rightMargin, bool kbdCallback)
    : top(top_), left(left_), rows(rows_), cols(cols_)
{
    if (VioCreatePS(&ps, int16_t(top + rows + bottomMargin), int16_t(left + cols + rightMargin), 0, 1, 0) != 0)
        throw std::runtime_error("VioCreatePS failed");
    EmuCallbacks callbacks{sendByte, kbdCallback ? kbdMode : nullptr, scrollNotify};
    emu = EmuInitEmulation2(top, left, rows, cols, emulation, &callbacks, ps, reinterpret_cast<uintptr_t>(this));
    if (!emu)
        throw std::runtime_error("EmuInitEmulation2 failed");
}

Terminal::~Terminal()
{
    EmuCloseEmulation(emu);
    VioDestroyPS(ps);
}

void Terminal::feed(std::string_view bytes)
{
    for (char c : bytes)
        EmuPutChar(emu, uint8_t(c));
}

uint8_t Terminal::psChar(uint16_t r, uint16_t c) const
{
    uint8_t cell[2] = {0, 0};
    uint16_t cb = 2;
    VioReadCellStr(cell, &cb, r, c, ps);
    return cell[0];
}

uint8_t Terminal::charAt(uint16_t r, uint16_t c) const { return psChar(uint16_t(top + r), uint16_t(left + c)); }

uint8_t Terminal::attrAt(uint16_t r, uint16_t c) const
{
    uint8_t cell[2] = {0, 0};
    uint16_t cb = 2;
    VioReadCellStr(cell, &cb, uint16_t(top + r), uint16_t(left + c), ps);
    return cell[1];
}

std::string Terminal::row(uint16_t r) const
{
    std::string text;
    for (uint16_t c = 0; c < cols; ++c)
        text += glyph(charAt(r, c));
    return text;
}

std::pair<uint16_t, uint16_t> Terminal::cursor() const
{
    return {uint16_t(emu->usCurRow - top), uint16_t(emu->usCurCol - left + emu->fPendingWrap)};
}

std::string Terminal::screen() const
{
    bool attrs = false;
    for (uint16_t r = 0; r < rows; ++r)
        for (uint16_t c = 0; c < cols; ++c)
            attrs = attrs || attrAt(r, c) != 0x07;
    std::map<uint8_t, char> letters;
    std::string legend;
    std::string out = "\n";
    for (uint16_t r = 0; r < rows; ++r) {
        out += "|" + row(r) + "|";
        if (attrs) {
            out += " ";
            for (uint16_t c = 0; c < cols; ++c) {
                uint8_t a = attrAt(r, c);
                if (a == 0x07) {
                    out += '.';
                    continue;
                }
                auto [it, added] = letters.emplace(a, char('a' + letters.size()));
                if (added) {
                    char name[8];
                    std::snprintf(name, sizeof name, " %c=%02X", it->second, a);
                    legend += name;
                }
                out += it->second;
            }
        }
        out += "\n";
    }
    auto [cr, cc] = cursor();
    out += "cursor " + std::to_string(cr) + "," + std::to_string(cc);
    if (emu->usRegionTop != top || emu->usRegionBottom != top + rows - 1)
        out += " region " + std::to_string(emu->usRegionTop - top) + "-" + std::to_string(emu->usRegionBottom - top);
    out += legend + "\n";
    return out;
}

std::string Terminal::takeSent()
{
    std::string s;
    s.swap(sent);
    return s;
}

} // namespace emutest
