#include "command_line.h"

#include <charconv>

namespace modemsim {

std::optional<long long> parseBoundedNumber(std::string_view text, long long max)
{
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

CommandLine parseCommandLine(const std::vector<std::string>& args)
{
    CommandLine line;
    for (size_t i = 0; i < args.size() && line.error.empty() && !line.help; ++i) {
        const std::string& a = args[i];
        const bool takesValue = a == "--link" || a == "--log" || a == "--delay";
        if (takesValue && i + 1 >= args.size()) {
            line.error = a + " needs a value";
            break;
        }
        if (a == "--help") {
            line.help = true;
        } else if (a == "--link") {
            line.linkPath = args[++i];
            if (line.linkPath.empty())
                line.error = "--link needs a path";
        } else if (a == "--log") {
            line.options.logPath = args[++i];
            if (line.options.logPath.empty())
                line.error = "--log needs a file name";
        } else if (a == "--delay") {
            const std::string& text = args[++i];
            const auto ms = parseBoundedNumber(text, kMaxAnswerDelayMs);
            if (ms)
                line.options.answerDelay = std::chrono::milliseconds(*ms);
            else
                line.error = "--delay '" + text + "' is not a whole number of milliseconds from 0 to " +
                    std::to_string(kMaxAnswerDelayMs);
        } else if (a == "--silent") {
            line.options.silent = true;
        } else {
            line.error = "unknown option '" + a + "'";
        }
    }
    return line;
}

} // namespace modemsim
