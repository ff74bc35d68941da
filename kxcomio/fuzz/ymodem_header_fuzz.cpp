// YModem header blocks from a remote: parsed, and the name made local; the local path must
// stay directly inside the receive directory.
#include "xfer/files.h"
#include "xfer/ymodem_header.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks a 128- or a 1024-byte block (SOH or STX), the rest fills it.
    if (size == 0)
        return 0;
    size_t blockSize = (data[0] & 1) != 0 ? 1024 : kxcomio::kYModemHeaderSize;
    uint8_t block[1024] = {};
    std::memcpy(block, data + 1, std::min(size - 1, blockSize));
    kxcomio::YModemHeader header = kxcomio::XferParseYModemHeader(block, blockSize);
    if (header.endOfBatch)
        return 0;
    const std::string dir = "/recv/dir/";
    std::unique_ptr<kxcomio::XferEaList> ea;
    std::string path = kxcomio::XferMakeReceiveNameWith(header.name, dir, kxcomio::XferNameRules::Posix, &ea);
    std::string base = path.substr(dir.size());
    if (path.compare(0, dir.size(), dir) != 0 || base.empty() || base == "." || base == ".." ||
        base.find('/') != std::string::npos || base.size() > 255)
        std::abort();
    return 0;
}
