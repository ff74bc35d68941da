#include "buffered/input_ring.h"

#include <algorithm>
#include <cstring>

namespace kxcomio {

std::size_t InputRing::advance(std::size_t position, std::size_t n) const noexcept
{
    position += n;
    return position >= storage_.size() ? position - storage_.size() : position;
}

std::size_t InputRing::preload(std::span<const std::uint8_t> bytes) noexcept
{
    const std::size_t n = std::min(bytes.size(), storage_.size());
    if (n != 0)
        std::memcpy(storage_.data(), bytes.data(), n);
    count_ = n;
    read_ = 0;
    write_ = n == storage_.size() ? 0 : n;
    return n;
}

std::span<std::uint8_t> InputRing::writeWindow() noexcept
{
    std::size_t room;
    if (full())
        room = 0;
    else if (read_ > write_)
        room = read_ - write_;
    else
        room = storage_.size() - write_;
    return storage_.subspan(write_, room);
}

void InputRing::commitWrite(std::size_t n) noexcept
{
    count_ += n;
    write_ = advance(write_, n);
}

std::span<const std::uint8_t> InputRing::readWindow() const noexcept
{
    const std::size_t run = std::min(count_, storage_.size() - read_);
    return storage_.subspan(read_, run);
}

void InputRing::consume(std::size_t n) noexcept
{
    count_ -= n;
    read_ = advance(read_, n);
}

std::uint8_t InputRing::takeByte() noexcept
{
    const std::uint8_t byte = storage_[read_];
    consume(1);
    return byte;
}

std::size_t InputRing::take(std::span<std::uint8_t> out) noexcept
{
    std::size_t moved = 0;
    while (moved < out.size() && !empty()) {
        const auto window = readWindow();
        const std::size_t n = std::min(window.size(), out.size() - moved);
        std::memcpy(out.data() + moved, window.data(), n);
        consume(n);
        moved += n;
    }
    return moved;
}

std::size_t InputRing::unget(std::size_t n, bool partial) noexcept
{
    const std::size_t room = freeSpace();
    if (n > room) {
        if (!partial)
            return 0;
        n = room;
    }
    if (n == 0)
        return 0;
    read_ = (read_ + storage_.size() - n) % storage_.size();
    count_ += n;
    return n;
}

void InputRing::purge() noexcept
{
    count_ = 0;
    read_ = 0;
    write_ = 0;
}

std::size_t InputRing::gatherAtStart() noexcept
{
    // Rotating the whole block left by the read position brings the part up to the end first
    // and the wrapped part right behind it: the arrival order.
    std::rotate(storage_.begin(), storage_.begin() + static_cast<std::ptrdiff_t>(read_), storage_.end());
    read_ = 0;
    write_ = count_ == storage_.size() ? 0 : count_;
    return count_;
}

} // namespace kxcomio
