// Thread priorities in the old platform's terms (a class and a level 0..31 per thread), kept
// per thread and mapped onto the Linux nice value of that thread where the system permits.
#pragma once

#include <cstdint>

namespace kxcomio::platform {

enum PriorityClass : std::uint16_t {
    kPriorityKeep = 0,
    kPriorityIdle = 1,
    kPriorityRegular = 2,
    kPriorityTimeCritical = 3,
    kPriorityFixedHigh = 4,
};

constexpr std::uint16_t kInvalidPriorityDelta = 304; // the platform's codes
constexpr std::uint16_t kInvalidPriorityClass = 307;

// Sets the calling thread's class (0 keeps it) and moves its level by delta (-31..+31); a new
// class starts from level 0. Returns 0 or one of the codes above. A nice value the system
// refuses (raising priority without the right) is ignored: the recorded priority still changes.
std::uint16_t setCurrentThreadPriority(std::uint16_t priorityClass, std::int16_t delta) noexcept;

// The calling thread's priority word: class in the high byte, level in the low byte.
std::uint16_t currentThreadPriority() noexcept;

// The nice value that stands for a class and level (exposed for tests).
int niceValueFor(std::uint16_t priorityClass, int level) noexcept;

} // namespace kxcomio::platform
