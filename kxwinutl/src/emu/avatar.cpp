// AVATAR: ANSI-BBS plus the single-byte commands after control-V and control-Y.
//
//   AVATAR ground     ^L attribute 7 and clear; ^V command; ^Y repeat; else as ANSI-BBS
//   command           the byte after ^V: ^A attribute, ^B blink, ^C ^D ^E ^F cursor, ^G erase
//                     to the end of the row, ^H position, ^Y pattern; others ignored
//   attribute         one byte, bit 7 cleared, becomes the attribute
//   position          row byte, column byte, counted from 1 (0 keeps that coordinate)
//   repeat            character byte, count byte: the character goes count times to TTY output
//   pattern           length byte, that many pattern bytes (the first 32 kept), count byte: the
//                     pattern is fed count times through the parser, which is in ground
//                     afterwards; patterns inside patterns are replayed too, within bounds
#include "emu/engine.h"

#include <algorithm>
#include <cstring>

namespace kxwinutl::emu {

namespace {

// Patterns may hold patterns. Nested ones are replayed up to this depth (deeper ones are taken
// but not replayed), and one command from the line replays at most this many bytes over all
// depths, so a hostile stream cannot make a few bytes cost unbounded work.
constexpr uint8_t kMaxReplayDepth = 4;
constexpr uint32_t kReplayBudget = 64 * 1024;

void replayPattern(EmulationState* st, const uint8_t* pattern, uint16_t length, uint8_t count)
{
    if (st->bReplayDepth == 0)
        st->ulReplayLeft = kReplayBudget;
    else if (st->bReplayDepth >= kMaxReplayDepth)
        return;
    ++st->bReplayDepth;
    for (uint8_t n = 0; n < count && st->ulReplayLeft != 0; ++n) {
        for (uint16_t i = 0; i < length && st->ulReplayLeft != 0; ++i) {
            --st->ulReplayLeft;
            st->pfnState(st, pattern[i]);
        }
    }
    --st->bReplayDepth;
    // A sequence the pattern left open ends with the replay.
    toGround(st);
}

} // namespace

void stateAvatarGround(EmulationState* st, uint8_t b)
{
    switch (b) {
    case 12:
        st->bAttr = kDefaultAttr;
        clearHome(st);
        break;
    case 22:
        clearParams(st);
        st->pfnState = stateAvatarCommand;
        break;
    case 25:
        clearParams(st);
        st->pfnState = stateAvatarRepeatChar;
        break;
    default: stateGround(st, b); break;
    }
}

void stateAvatarCommand(EmulationState* st, uint8_t b)
{
    toGround(st);
    switch (b) {
    case 1: st->pfnState = stateAvatarAttribute; break;
    case 2: st->bAttr |= 0x80; break;
    case 3: moveVertical(st, -1, false); break;
    case 4: moveVertical(st, 1, false); break;
    case 5: moveLeft(st, 1); break;
    case 6: moveRight(st, 1, false); break;
    case 7: eraseCells(st, st->usCurRow, st->usCurCol, uint16_t(lastCol(st) - st->usCurCol + 1)); break;
    case 8: st->pfnState = stateAvatarPositionRow; break;
    case 25: st->pfnState = stateAvatarPatternLength; break;
    default: break;
    }
}

void stateAvatarAttribute(EmulationState* st, uint8_t b)
{
    toGround(st);
    st->bAttr = b & 0x7F;
}

void stateAvatarPositionRow(EmulationState* st, uint8_t b)
{
    st->asParams[0] = b;
    st->pfnState = stateAvatarPositionCol;
}

void stateAvatarPositionCol(EmulationState* st, uint8_t b)
{
    toGround(st);
    int row = st->asParams[0] ? st->asParams[0] - 1 : -1;
    int col = b ? b - 1 : -1;
    setCursor(st, row, col);
}

void stateAvatarRepeatChar(EmulationState* st, uint8_t b)
{
    st->asParams[0] = b;
    st->pfnState = stateAvatarRepeatCount;
}

void stateAvatarRepeatCount(EmulationState* st, uint8_t b)
{
    toGround(st);
    for (uint8_t n = 0; n < b; ++n)
        stateTtyOutput(st, uint8_t(st->asParams[0]));
}

void stateAvatarPatternLength(EmulationState* st, uint8_t b)
{
    st->usPatternLength = b;
    st->usCollected = 0;
    st->pfnState = b ? stateAvatarPatternBytes : stateAvatarPatternCount;
}

void stateAvatarPatternBytes(EmulationState* st, uint8_t b)
{
    if (st->usCollected < kPatternMax)
        st->pLine[st->usCollected] = b;
    if (++st->usCollected == st->usPatternLength)
        st->pfnState = stateAvatarPatternCount;
}

void stateAvatarPatternCount(EmulationState* st, uint8_t b)
{
    toGround(st);
    // The replay may itself collect a pattern into the work buffer: replay from a copy.
    uint8_t pattern[kPatternMax];
    uint16_t length = std::min(st->usPatternLength, kPatternMax);
    std::memcpy(pattern, st->pLine, length);
    replayPattern(st, pattern, length, b);
}

} // namespace kxwinutl::emu
