// The port table file as read at the first open of a comN name: any content, from an in-memory
// file. It is read only up to its size cap; what is read loads without fault and every com
// name still maps to some path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "memory_file.h"
#include "platform/device_names.h"
#include "platform/port_table_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFile file(data, size);
    if (!file.ok())
        return 0;
    std::string text;
    const int error = kxcomio::platform::readPortTableFile(file.path(), text);
    const bool fits = size <= kxcomio::platform::kMaxPortTableFileBytes;
    if (fits ? (error != 0 || text.size() != size) : (error == 0 || !text.empty()))
        std::abort();
    kxcomio::platform::loadPortTable(text);
    for (const char* name : {"com1", "COM5", "com9"}) {
        if (kxcomio::platform::devicePathFor(name).empty())
            std::abort();
    }
    return 0;
}
