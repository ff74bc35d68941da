#include "emu/keyboard_tables.h"

namespace kxwinutl::kbd {

// Lets the tables read like the terminals' manuals: ESC "[A" is ESC [ A.
#define ESC "\033"
#define CR "\r"
#define DEL "\177"

namespace {

// Grey cursor and editing block (character 0xE0).

constexpr BlockKey kAnsiGreyBlock[] = {
    {0x47, "Gray Home", ESC "[H"}, {0x4F, "Gray End", ESC "[K"},   {0x49, "Gray PgUp", ESC "[E"},
    {0x51, "Grey PgDn", ESC "[F"}, {0x4B, "Gray Left", ESC "[D"},  {0x4D, "Gray Right", ESC "[C"},
    {0x48, "Gray Up", ESC "[A"},   {0x50, "Gray Down", ESC "[B"},  {0x77, "^Gray Home", ESC "[L"},
    {0x75, "^Gray End", ESC "[N"}, {0x84, "^Gray PgUp", ESC "[M"}, {0x76, "^Gray PgDn", ESC "[H" ESC "[2J"},
    {0x53, "Gray Del", DEL},
};

constexpr BlockKey kVt100GreyBlock[] = {
    {0x47, "Gray Home", ESC "[H"}, {0x4F, "Gray End", ESC "[K"},   {0x49, "Gray PgUp", ESC "[E"},
    {0x51, "Grey PgDn", ESC "[F"}, {0x4B, "Gray Left", ESC "[D"},  {0x4D, "Gray Right", ESC "[C"},
    {0x48, "Gray Up", ESC "[A"},   {0x50, "Gray Down", ESC "[B"},  {0x77, "^Gray Home", ESC "[L"},
    {0x75, "^Gray End", ESC "[N"}, {0x84, "^Gray PgUp", ESC "[M"}, {0x76, "^Gray PgDn", ESC "[H" ESC "[2J"},
    {0x53, "Gray Del", DEL},
};

constexpr BlockKey kVt52GreyBlock[] = {
    {0x4B, "Gray Left", ESC "D"},
    {0x4D, "Gray Right", ESC "C"},
    {0x48, "Gray Up", ESC "A"},
    {0x50, "Gray Down", ESC "B"},
};

constexpr BlockKey kIbm3101GreyBlock[] = {
    {0x47, "Gray Home", ESC "H"},  {0x4F, "Gray End", ESC "I"},   {0x4B, "Gray Left", ESC "D"},
    {0x4D, "Gray Right", ESC "C"}, {0x48, "Gray Up", ESC "A"},    {0x50, "Gray Down", ESC "B"},
    {0x75, "^Gray End", ESC "J"},  {0x84, "^Gray PgUp", ESC "K"}, {0x76, "^Gray PgDn", ESC "L"},
};

// Numeric keypad with NumLock off and the function keys (character 0).

constexpr BlockKey kAnsiKeypad[] = {
    {0x47, "Home", ESC "[H"},
    {0x4F, "End", ESC "[K"},
    {0x49, "PgUp", ESC "[E"},
    {0x51, "PgDn", ESC "[F"},
    {0x4B, "Left", ESC "[D"},
    {0x4D, "Right", ESC "[C"},
    {0x48, "Up", ESC "[A"},
    {0x50, "Down", ESC "[B"},
    {0x53, "Del", DEL},
    {0x77, "^Home", ESC "[L"},
    {0x75, "^End", ESC "[N"},
    {0x84, "^PgUp", ESC "[M"},
    {0x76, "^PgDn", ESC "[H" ESC "[2J"},
};

// The VT100 keypad in application mode; F1 to F4 stand for PF1 to PF4.
constexpr BlockKey kVt100Keypad[] = {
    {0x47, "Home", ESC "Ow"},   {0x4F, "End", ESC "Oq"},   {0x49, "PgUp", ESC "Oy"}, {0x51, "PgDn", ESC "Os"},
    {0x4B, "Left", ESC "Ot"},   {0x4D, "Right", ESC "Ov"}, {0x48, "Up", ESC "Ox"},   {0x50, "Down", ESC "Or"},
    {0x4C, "Center", ESC "Ou"}, {0x52, "Ins", ESC "Op"},   {0x53, "Del", ESC "On"},  {0x3B, "PF1", ESC "OP"},
    {0x3C, "PF2", ESC "OQ"},    {0x3D, "PF3", ESC "OR"},   {0x3E, "PF4", ESC "OS"},
};

constexpr BlockKey kVt52Keypad[] = {
    {0x47, "Home", ESC "?w"},   {0x4F, "End", ESC "?q"},   {0x49, "PgUp", ESC "?y"}, {0x51, "PgDn", ESC "?s"},
    {0x4B, "Left", ESC "?t"},   {0x4D, "Right", ESC "?v"}, {0x48, "Up", ESC "?x"},   {0x50, "Down", ESC "?r"},
    {0x4C, "Center", ESC "?u"}, {0x52, "Ins", ESC "?p"},   {0x53, "Del", ESC "?n"},  {0x3B, "PF1", ESC "P"},
    {0x3C, "PF2", ESC "Q"},     {0x3D, "PF3", ESC "R"},    {0x3E, "PF4", ESC "S"},
};

constexpr BlockKey kIbm3101Keypad[] = {
    {0x47, "Home", ESC "H"},   {0x4F, "End", ESC "I"},    {0x4B, "Left", ESC "D"},   {0x4D, "Right", ESC "C"},
    {0x48, "Up", ESC "A"},     {0x50, "Down", ESC "B"},   {0x75, "^End", ESC "J"},   {0x84, "^PgUp", ESC "K"},
    {0x76, "^PgDn", ESC "L"},  {0x3B, "PF1", ESC "a" CR}, {0x3C, "PF2", ESC "b" CR}, {0x3D, "PF3", ESC "c" CR},
    {0x3E, "PF4", ESC "d" CR}, {0x3F, "PF5", ESC "e" CR}, {0x40, "PF6", ESC "f" CR}, {0x41, "PF7", ESC "g" CR},
    {0x42, "PF8", ESC "h" CR},
};

constexpr BlockKey kNumericKeypad[] = {
    {0x47, "Home", "7"},   {0x4F, "End", "1"},   {0x49, "PgUp", "9"}, {0x51, "PgDn", "3"},
    {0x4B, "Left", "4"},   {0x4D, "Right", "6"}, {0x48, "Up", "8"},   {0x50, "Down", "2"},
    {0x4C, "Center", "5"}, {0x52, "Ins", "0"},   {0x53, "Del", "."},
};

// Grey operator keys: character and scan code; application-mode string, numeric-mode string.

constexpr OperatorKey kAnsiOperators[] = {
    {'/', 0xE0, "Gray /", "/", "/"}, {'*', 0x37, "Gray *", "*", "*"},    {'-', 0x4A, "Gray -", "-", "-"},
    {'+', 0x4E, "Gray +", "+", "+"}, {'\r', 0xE0, "Gray Enter", CR, CR},
};

constexpr OperatorKey kVt100Operators[] = {
    {'/', 0xE0, "Gray /", "/", "/"}, {'*', 0x37, "Gray *", ESC "Ol", ","},     {'-', 0x4A, "Gray -", ESC "Om", "-"},
    {'+', 0x4E, "Gray +", "+", "+"}, {'\r', 0xE0, "Gray Enter", ESC "OM", CR},
};

constexpr OperatorKey kVt52Operators[] = {
    {'/', 0xE0, "Gray /", "/", "/"}, {'*', 0x37, "Gray *", ESC "?l", ","},     {'-', 0x4A, "Gray -", ESC "?m", "-"},
    {'+', 0x4E, "Gray +", "+", "+"}, {'\r', 0xE0, "Gray Enter", ESC "?M", CR},
};

} // namespace

#undef ESC
#undef CR
#undef DEL

constinit const KeyTableSet kTtyTables{{}, {}, kAnsiOperators};
constinit const KeyTableSet kAnsiTables{kAnsiGreyBlock, kAnsiKeypad, kAnsiOperators};
constinit const KeyTableSet kVt100Tables{kVt100GreyBlock, kVt100Keypad, kVt100Operators};
constinit const KeyTableSet kVt52Tables{kVt52GreyBlock, kVt52Keypad, kVt52Operators};
constinit const KeyTableSet kIbm3101Tables{kIbm3101GreyBlock, kIbm3101Keypad, {}};

constinit const std::span<const BlockKey> kKeypadDigits{kNumericKeypad};

} // namespace kxwinutl::kbd
