// Handle 0 on a real terminal: the screen's presentation space is the shadow of what was
// written, and after every VIO call on handle 0 the terminal is brought in step with it by
// the fewest bytes this renderer knows (plain ECMA-48 sequences: cursor position, SGR, the
// cell's code page 437 character as UTF-8). The terminal is in raw mode and on its alternate
// screen while attached, and put back on every way out of the process.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kxwinutl::vio {

struct PresentationSpace;

// Attaches the screen to the terminal on fd: sizes it from the terminal, clears it, and
// switches to raw mode. False when fd is no terminal.
bool attachTerminal(int fd);
// Gives the terminal back (mode, main screen, cursor) and forgets it; nothing when detached.
void detachTerminal();
bool terminalAttached();

// Brings count cells from (row, col) on (row order) of the screen in step with the terminal,
// then the cursor.
void syncCells(PresentationSpace& screen, uint16_t row, uint16_t col, size_t count);
// Brings the cursor's place and visibility in step.
void syncCursor(PresentationSpace& screen);
// Between hold and release (nested) the bytes for the terminal are gathered and then sent in
// one write: a refresh of many windows reaches the terminal at once.
void holdOutput();
void releaseOutput();
// Follows a change of the terminal's size seen since the last call (handle 0 calls ask).
void followTerminalSize();

} // namespace kxwinutl::vio
