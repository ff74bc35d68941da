#include "modem/command_pieces.h"

namespace kxcomio {

std::vector<CommandPiece> splitAtDelayChar(std::string_view text, char delayChar)
{
    std::vector<CommandPiece> pieces;
    if (delayChar == '\0') {
        if (!text.empty())
            pieces.push_back({text, false});
        return pieces;
    }
    std::size_t start = 0;
    for (std::size_t at = text.find(delayChar); at != std::string_view::npos; at = text.find(delayChar, start)) {
        pieces.push_back({text.substr(start, at - start), true});
        start = at + 1;
    }
    if (start < text.size())
        pieces.push_back({text.substr(start), false});
    return pieces;
}

namespace {
char foldLetter(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
} // namespace

bool beginsWithIgnoringCase(std::string_view response, std::string_view prefix) noexcept
{
    if (response.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (foldLetter(response[i]) != foldLetter(prefix[i]))
            return false;
    return true;
}

} // namespace kxcomio
