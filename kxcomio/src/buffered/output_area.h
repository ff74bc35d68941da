// The output area of the buffered handler: the application assembles outgoing bytes here and
// sends them in one go. Not locked: one application thread at a time uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace kxcomio {

class OutputArea {
public:
    // What one write of a chunk achieved: the bytes of the chunk taken, and the port's error
    // after the write.
    struct WriteOutcome {
        std::size_t taken = 0;
        std::uint16_t error = 0;
    };
    using ChunkWriter = std::function<WriteOutcome(std::span<const std::uint8_t>)>;

    static constexpr std::size_t kChunk = 4096; // largest single write
    static constexpr int kStallLimit = 5;       // writes that take nothing before giving up

    // The area works in place on the caller's block, which must outlive it.
    explicit OutputArea(std::span<std::uint8_t> storage) noexcept : storage_(storage) { }

    std::size_t size() const noexcept { return storage_.size(); }
    std::size_t fill() const noexcept { return fill_; }
    std::span<const std::uint8_t> contents() const noexcept { return storage_.first(fill_); }

    // A single byte may fill the area completely; 111 when it is full.
    std::uint16_t bufferByte(std::uint8_t byte) noexcept;
    // A string must leave at least one byte free; 111 (nothing appended) otherwise.
    std::uint16_t bufferString(std::span<const std::uint8_t> bytes) noexcept;

    // Appends without the room check; the caller has made sure the bytes fit.
    void appendUnchecked(std::uint8_t byte) noexcept;
    void appendUnchecked(std::span<const std::uint8_t> bytes) noexcept;

    // Sends the contents in chunks of at most kChunk bytes. A write that takes nothing is a
    // stall; the fifth stall, or a stall with the port in error, ends the attempt. The area
    // is empty afterwards in every case: bytes not sent are discarded.
    void flush(const ChunkWriter& write);

    void clear() noexcept { fill_ = 0; }

private:
    std::span<std::uint8_t> storage_;
    std::size_t fill_ = 0;
};

} // namespace kxcomio
