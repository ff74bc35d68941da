// Names a remote may send, under each kind of file-system name rules: the local path is
// always one plain entry directly inside the receive directory.
#include "xfer/files.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    auto rules = static_cast<kxcomio::XferNameRules>(data[0] % 3);
    std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string dir = "/srv/incoming/";
    std::unique_ptr<kxcomio::XferEaList> ea;
    std::string path = kxcomio::XferMakeReceiveNameWith(name, dir, rules, &ea);
    if (path.compare(0, dir.size(), dir) != 0)
        std::abort();
    std::string base = path.substr(dir.size());
    if (base.empty() || base == "." || base == ".." || base.find('/') != std::string::npos ||
        base.find('\0') != std::string::npos || base.size() > 255)
        std::abort();
    for (unsigned char c : base)
        if (c < 0x20 || c == 0x7F)
            std::abort();
    if (rules == kxcomio::XferNameRules::ShortFat && base.size() > 12)
        std::abort();
    if (ea != nullptr && (ea->value.empty() || ea->value.back() != '\0'))
        std::abort();
    return 0;
}
