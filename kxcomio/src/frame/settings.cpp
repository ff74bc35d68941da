// Reading SERLYN2FLAGS. The value is a ";"-separated list of items "letter:value"; letters
// are taken in any case and each letter has its own rule for its value (see the table in
// applyItem). The library constructor reads the variable once per process.
#include "frame/settings.h"

#include <cstdlib>
#include <string>

namespace kxcomio {
namespace {

LibrarySettings gSettings;

// The characters of one item's value: from after the colon up to the next ";" or the end.
std::string_view itemValue(std::string_view flags, size_t valueStart)
{
    if (valueStart >= flags.size())
        return {};
    std::string_view rest = flags.substr(valueStart);
    return rest.substr(0, rest.find(';'));
}

void applySwitch(bool& setting, std::string_view value)
{
    if (!value.empty())
        setting = value.front() != '0';
}

void applyAbortMode(uint16_t& mode, std::string_view value)
{
    if (value.empty())
        return;
    switch (value.front()) {
    case '0': mode = 0; break;
    case '1': mode = 1; break;
    default: mode = 2; break;
    }
}

// Times are UTC by default. Once a value holds "T" items, the protocols they name keep UTC
// and the others exchange local wall-clock time ("T:N" names neither: local time for both).
void applyUtcTimes(LibrarySettings& s, std::string_view value, bool firstTimesItem)
{
    if (firstTimesItem) {
        s.utcYModem = false;
        s.utcZModem = false;
    }
    for (char c : value) {
        if (c == 'Y')
            s.utcYModem = true;
        else if (c == 'Z')
            s.utcZModem = true;
    }
}

void applyExtendedBuffering(bool& setting, std::string_view value)
{
    for (char c : value) {
        if (c == 'T' || c == 'Y')
            setting = true;
        else if (c == 'F' || c == 'N')
            setting = false;
    }
}

// timesSeen: whether an earlier item of the same value was a "T" item.
void applyItem(LibrarySettings& s, char letter, std::string_view value, bool& timesSeen)
{
    switch (letter) {
    case 'A': applySwitch(s.archiveAttribute, value); break;
    case 'P': applySwitch(s.presizeFiles, value); break;
    case 'K': applyAbortMode(s.abortCheckMode, value); break;
    case 'T':
        applyUtcTimes(s, value, !timesSeen);
        timesSeen = true;
        break;
    case 'X': applyExtendedBuffering(s.extendedBuffering, value); break;
    default: break;
    }
}

std::string upperCaseCopy(std::string_view value)
{
    std::string copy(value);
    for (char& c : copy) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return copy;
}

// Runs when the library is loaded into a process, before any of its calls.
__attribute__((constructor)) void readEnvironmentAtLoad()
{
    const char* value = std::getenv("SERLYN2FLAGS");
    if (value && *value)
        gSettings = parseSerlynFlags(value);
}

} // namespace

LibrarySettings parseSerlynFlags(std::string_view value, LibrarySettings settings)
{
    const std::string flags = upperCaseCopy(value);
    size_t pos = 0;
    bool timesSeen = false;
    while (pos < flags.size()) {
        if (pos + 1 < flags.size() && flags[pos + 1] == ':')
            applyItem(settings, flags[pos], itemValue(flags, pos + 2), timesSeen);
        const size_t separator = flags.find(';', pos);
        if (separator == std::string::npos)
            break;
        pos = separator + 1;
    }
    return settings;
}

const LibrarySettings& librarySettings() { return gSettings; }

void replaceLibrarySettings(const LibrarySettings& settings) { gSettings = settings; }

} // namespace kxcomio
