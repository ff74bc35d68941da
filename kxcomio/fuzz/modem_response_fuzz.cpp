// Modem responses and command strings from outside: the response classification and the
// splitting at the delay character. Input: lines; the first byte picks the delay character,
// lines starting with '-' are failure strings, lines "value:text" connect strings, the last
// line is the response.
#include "kxcomio/modem.h"
#include "kxcomio/port.h"
#include "modem/command_pieces.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

CommPort* nullPort()
{
    static CommPort* port = CommOpen2("nul");
    return port;
}

void checkSplit(std::string_view text, char delay)
{
    std::string joined;
    for (const auto& piece : kxcomio::splitAtDelayChar(text, delay)) {
        if (delay != '\0' && piece.text.find(delay) != std::string_view::npos)
            std::abort();
        joined += piece.text;
        if (piece.pauseAfter)
            joined += delay;
    }
    if (joined != text)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const char delay = static_cast<char>(data[0] % 4 == 0 ? 0 : data[0]);
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    checkSplit(input, delay);

    CommPort* port = nullPort();
    if (port == nullptr || ModemAssociate(port) != 0)
        return 0;
    ModemSetDelayChar(port, static_cast<uint8_t>(delay), 0);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = input.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(input.substr(start, end - start));
    const std::string response = input.substr(start);
    std::vector<std::uint16_t> values{0};
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '-') {
            ModemAddConnectFailStrg(port, line.c_str() + 1);
        } else if (const auto colon = line.find(':'); colon != std::string::npos) {
            const auto value = static_cast<std::uint16_t>(std::strtoul(line.c_str(), nullptr, 10));
            if (ModemAddConnectStrg(port, line.c_str() + colon + 1, value) == 0)
                values.push_back(value);
        }
    }
    std::uint16_t result = 1;
    if (ModemMatchBaud(port, response.c_str(), &result) != 0)
        std::abort();
    bool known = result == MODEM_MATCH_FAILED;
    for (std::uint16_t v : values)
        known = known || v == result;
    if (!known)
        std::abort();
    ModemWriteStr(port, response.c_str());
    ModemUnAssociate(port);
    return 0;
}
