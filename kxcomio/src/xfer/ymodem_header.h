// The YModem header block (block 0): file name, a zero byte, the file-information text, zero
// bytes to the end of its 128 bytes. An empty name ends the batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kxcomio {

constexpr size_t kYModemHeaderSize = 128;

struct YModemHeader {
    bool endOfBatch = false; // the block starts with a zero byte
    std::string name;        // up to the first zero byte (blanks included)
    bool hasInfo = false;    // the block goes on after the name's terminator
    std::string info;        // from there up to the next zero byte
    uint64_t size = 0;       // from the information text; 0 when absent
    uint64_t time = 0;
};

// Reads a received header block (128 bytes, or 1024 from a sender that used STX for it).
YModemHeader XferParseYModemHeader(const uint8_t* block, size_t blockSize = kYModemHeaderSize);

// Fills a header block for a name and information text; both are cut so that the block
// always keeps a zero byte after each.
void XferBuildYModemHeader(uint8_t* block, const std::string& name, const std::string& info);

} // namespace kxcomio
