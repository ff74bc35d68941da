#include "xfer/ymodem_header.h"

#include "xfer/files.h"

#include <algorithm>
#include <cstring>

namespace kxcomio {

// The name ends at its NUL byte (blanks are part of it); the size and time follow it.
YModemHeader XferParseYModemHeader(const uint8_t* block, size_t blockSize)
{
    YModemHeader header;
    if (block[0] == 0) {
        header.endOfBatch = true;
        return header;
    }
    size_t nameLength = 0;
    while (nameLength < blockSize && block[nameLength] != 0)
        ++nameLength;
    header.name.assign(reinterpret_cast<const char*>(block), nameLength);
    if (nameLength + 1 < blockSize) {
        header.hasInfo = true;
        const uint8_t* start = block + nameLength + 1;
        const uint8_t* end = start + (blockSize - nameLength - 1);
        header.info.assign(start, std::find(start, end, uint8_t{0}));
        XferParseFileInfo(header.info.data(), header.info.size(), &header.size, &header.time);
    }
    return header;
}

void XferBuildYModemHeader(uint8_t* block, const std::string& name, const std::string& info)
{
    std::memset(block, 0, kYModemHeaderSize);
    size_t nameLength = std::min(name.size(), kYModemHeaderSize - 2);
    size_t infoLength = std::min(info.size(), kYModemHeaderSize - 2 - nameLength);
    std::memcpy(block, name.data(), nameLength);
    std::memcpy(block + nameLength + 1, info.data(), infoLength);
}

} // namespace kxcomio
