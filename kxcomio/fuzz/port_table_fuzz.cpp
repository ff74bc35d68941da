// The port table comes from the environment or a configuration file: any text must load
// without fault, and every com name must still map to some path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/device_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kxcomio::platform::loadPortTable(std::string(reinterpret_cast<const char*>(data), size));
    for (const char* name : {"com1", "COM5", "com9"}) {
        if (kxcomio::platform::devicePathFor(name).empty())
            std::abort();
    }
    return 0;
}
