// File-information texts from a remote: parsed, and what is parsed formats and parses back
// to the same numbers.
#include "xfer/files.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint64_t fileSize = 0;
    uint64_t time = 0;
    kxcomio::XferParseFileInfo(reinterpret_cast<const char*>(data), size, &fileSize, &time);
    std::string text = kxcomio::XferFormatFileInfo(fileSize, time);
    uint64_t again = 0;
    uint64_t againTime = 0;
    kxcomio::XferParseFileInfo(text.data(), text.size(), &again, &againTime);
    if (again != fileSize || againTime != time)
        std::abort();
    return 0;
}
