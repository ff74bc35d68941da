#include "modem/command_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kxcomio {
namespace {

std::string render(const std::vector<CommandPiece>& pieces)
{
    std::string out;
    for (const auto& p : pieces) {
        out += '[';
        out += p.text;
        out += ']';
        if (p.pauseAfter)
            out += '+';
    }
    return out;
}

TEST(CommandPieces, SplitsAtEveryDelayCharacter)
{
    struct Case {
        const char* text;
        char delay;
        const char* expected;
    };
    const Case cases[] = {
        {"ATZ~~ATDT5551234\r", '~', "[ATZ]+[]+[ATDT5551234\r]"},
        {"ATZ~", '~', "[ATZ]+"},
        {"~ATZ", '~', "[]+[ATZ]"},
        {"ATZ", '~', "[ATZ]"},
        {"", '~', ""},
        {"ATZ~ATH", '\0', "[ATZ~ATH]"},
        {"A,B", ',', "[A]+[B]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(render(splitAtDelayChar(c.text, c.delay)), c.expected);
    }
}

TEST(CommandPieces, ResponsesMatchByBeginningWithLettersInAnyCase)
{
    struct Case {
        const char* response;
        const char* prefix;
        bool expected;
    };
    const Case cases[] = {
        {"connect 2400/ARQ", "CONNECT 2400", true},
        {"CONNECT", "CONNECT 2400", false},
        {"NO CARRIER", "no carrier", true},
        {"BUSY\r", "BUSY", true},
        {"", "OK", false},
        {"anything", "", true},
        {"\xe4x", "\xc4x", false}, // only a to z fold
        {"A-1", "a-1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.response) + " / " + c.prefix);
        EXPECT_EQ(beginsWithIgnoringCase(c.response, c.prefix), c.expected);
    }
}

} // namespace
} // namespace kxcomio
