// The demonstration's screen: a help window and an emulation window on the text-window
// manager, laid out for the screen's size, with the keys that move and raise them.
#pragma once

#include "kxwinutl/emu.h"

#include <cstdint>
#include <string>

namespace vdodemo {

class Demo {
public:
    Demo(int16_t emulation, std::string stream);
    ~Demo();
    // Lays the windows out for the screen's current size and draws them.
    void build();
    // A key (or the bytes of one); false when the demonstration should end.
    bool key(const std::string& bytes);
    // Rebuilds when the terminal's size changed.
    void followScreenSize();

private:
    void tearDown();
    void writeHelp();
    void moveTop(uint16_t direction);

    int16_t emulation_;
    std::string stream_;
    EmulationState* emu_ = nullptr;
    uint16_t termWindow_ = 0;
    uint16_t helpWindow_ = 0;
    uint16_t topWindow_ = 0;
    uint16_t rows_ = 0, cols_ = 0;
};

} // namespace vdodemo
