#include "buffered/output_area.h"

#include <algorithm>
#include <cstring>

namespace kxcomio {

namespace {
constexpr std::uint16_t kAreaFull = 111;
}

std::uint16_t OutputArea::bufferByte(std::uint8_t byte) noexcept
{
    if (fill_ == storage_.size())
        return kAreaFull;
    appendUnchecked(byte);
    return 0;
}

std::uint16_t OutputArea::bufferString(std::span<const std::uint8_t> bytes) noexcept
{
    if (fill_ + bytes.size() >= storage_.size())
        return kAreaFull;
    appendUnchecked(bytes);
    return 0;
}

void OutputArea::appendUnchecked(std::uint8_t byte) noexcept { storage_[fill_++] = byte; }

void OutputArea::appendUnchecked(std::span<const std::uint8_t> bytes) noexcept
{
    if (bytes.empty())
        return;
    std::memcpy(storage_.data() + fill_, bytes.data(), bytes.size());
    fill_ += bytes.size();
}

void OutputArea::flush(const ChunkWriter& write)
{
    std::size_t offset = 0;
    int stalls = 0;
    while (offset < fill_) {
        const std::size_t n = std::min(fill_ - offset, kChunk);
        const WriteOutcome outcome = write(storage_.subspan(offset, n));
        if (outcome.taken == 0) {
            ++stalls;
            if (stalls >= kStallLimit || outcome.error != 0)
                break;
        }
        offset += std::min(outcome.taken, n);
    }
    fill_ = 0;
}

} // namespace kxcomio
