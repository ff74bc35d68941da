// The input ring of the buffered handler: a fixed block, a pending count and two positions.
// Invariants: 0 <= count <= size and write == (read + count) mod size. Equal positions mean
// empty (count 0) or full (count == size). The ring does not lock: its owner does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kxcomio {

class InputRing {
public:
    // The ring works in place on the caller's block, which must outlive it.
    explicit InputRing(std::span<std::uint8_t> storage) noexcept : storage_(storage) { }

    std::size_t size() const noexcept { return storage_.size(); }
    std::size_t count() const noexcept { return count_; }
    std::size_t readPosition() const noexcept { return read_; }
    std::size_t writePosition() const noexcept { return write_; }
    bool empty() const noexcept { return count_ == 0; }
    bool full() const noexcept { return count_ == storage_.size(); }
    std::size_t freeSpace() const noexcept { return storage_.size() - count_; }

    // Places bytes the application already took from the port at the start of an empty ring.
    // Bytes beyond the ring's size are not taken; returns the number placed.
    std::size_t preload(std::span<const std::uint8_t> bytes) noexcept;

    // The contiguous free room at the write position, where the next input is read to.
    // Only this much is filled per step, so input that wraps takes a second step.
    std::span<std::uint8_t> writeWindow() noexcept;
    // Counts n bytes just stored into writeWindow() as pending; n must not exceed its size.
    void commitWrite(std::size_t n) noexcept;

    // The pending bytes that lie contiguously from the read position.
    std::span<const std::uint8_t> readWindow() const noexcept;
    // Removes n bytes from the front; n must not exceed readWindow().size().
    void consume(std::size_t n) noexcept;
    // Takes the oldest pending byte; the ring must not be empty.
    std::uint8_t takeByte() noexcept;
    // Moves up to out.size() pending bytes in arrival order (across the wrap); returns how many.
    std::size_t take(std::span<std::uint8_t> out) noexcept;

    // Puts back the last n bytes taken. They fit when n <= freeSpace(); when they do not,
    // with partial set as many as fit go back, otherwise none. Returns the number put back.
    std::size_t unget(std::size_t n, bool partial) noexcept;

    // Empties the ring and moves both positions to the start.
    void purge() noexcept;

    // Moves the pending bytes, in arrival order, to the start of the block (for handing the
    // block over); the positions are left as if the ring had been filled from the start.
    std::size_t gatherAtStart() noexcept;

private:
    std::size_t advance(std::size_t position, std::size_t n) const noexcept;

    std::span<std::uint8_t> storage_;
    std::size_t count_ = 0;
    std::size_t read_ = 0;
    std::size_t write_ = 0;
};

} // namespace kxcomio
