// SERLYN2FLAGS is outside input read at load: any value must parse without fault, and every
// result must be a valid setting.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "frame/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    const kxcomio::LibrarySettings settings = kxcomio::parseSerlynFlags(value);
    if (settings.abortCheckMode > 2)
        std::abort();
    return 0;
}
