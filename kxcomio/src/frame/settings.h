// Process-wide settings of the library, taken from SERLYN2FLAGS once when the library loads.
#pragma once

#include <cstdint>
#include <string_view>

namespace kxcomio {

struct LibrarySettings {
    bool archiveAttribute = true;   // "A": received files get the archive attribute
    uint16_t abortCheckMode = 2;    // "K": keyboard abort check mode 0, 1 or 2
    bool presizeFiles = true;       // "P": received files pre-sized to the announced length
    bool utcYModem = true;          // YModem file times in UTC unless a "T" item leaves out "Y"
    bool utcZModem = true;          // ZModem file times in UTC unless a "T" item leaves out "Z"
    bool extendedBuffering = false; // "X": CommSetExtBuffer may change hardware buffering
};

// Applies a SERLYN2FLAGS value to `settings`. Unknown letters and malformed items are
// skipped; nothing in the value is ever an error.
LibrarySettings parseSerlynFlags(std::string_view value, LibrarySettings settings = {});

// The settings in force in this process.
const LibrarySettings& librarySettings();

// Replaces the settings in force; for tests, which need other flags than the environment's.
void replaceLibrarySettings(const LibrarySettings& settings);

} // namespace kxcomio
