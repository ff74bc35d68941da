// Telnet byte doubling on any block: undoing it removes each 255 and keeps the byte after it
// as data (a 255 that ends the block is dropped), exactly as a byte-by-byte reading of that
// rule gives; and doubling any data and undoing it again gives the data back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "port/telnet_doubling.h"

namespace {

std::vector<uint8_t> undoneByTheRule(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out;
    bool escaped = false;
    for (size_t i = 0; i < size; ++i) {
        if (!escaped && data[i] == 0xFF) {
            escaped = true;
            continue;
        }
        escaped = false;
        out.push_back(data[i]);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> block(data, data + size);
    const size_t length = kxcomio::port::undoDoubling(block.data(), block.size());
    const std::vector<uint8_t> expected = undoneByTheRule(data, size);
    if (length != expected.size() || !std::equal(expected.begin(), expected.end(), block.begin()))
        std::abort();

    std::vector<uint8_t> doubled(2 * size + 1);
    const size_t doubledLength = kxcomio::port::doubleIacs(data, size, doubled.data());
    if (doubledLength > 2 * size)
        std::abort();
    const size_t back = kxcomio::port::undoDoubling(doubled.data(), doubledLength);
    if (back != size || !std::equal(data, data + size, doubled.begin()))
        std::abort();
    return 0;
}
