// Splitting a modem command string at its delay characters. Each piece but the last is
// followed by a pause; the delay characters themselves are never sent.
#pragma once

#include <string_view>
#include <vector>

namespace kxcomio {

struct CommandPiece {
    std::string_view text; // may be empty (two delay characters in a row)
    bool pauseAfter;
};

// With delay character 0 the whole text is one piece without a pause. A text that ends with a
// delay character ends with a pause, not with an empty piece.
std::vector<CommandPiece> splitAtDelayChar(std::string_view text, char delayChar);

// True when response begins with prefix, letters a to z compared without case (other bytes
// exactly): how modem responses are recognised.
bool beginsWithIgnoringCase(std::string_view response, std::string_view prefix) noexcept;

} // namespace kxcomio
