#include "platform/thread_priority.h"

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace kxcomio::platform {

namespace {

struct ThreadPriority {
    std::uint16_t priorityClass = kPriorityRegular;
    int level = 0;
};

thread_local ThreadPriority current;

// Each class has a base nice value; the level moves up to 4 steps towards higher priority
// inside it, so the classes never overlap.
struct ClassNice {
    std::uint16_t priorityClass;
    int baseNice;
};
constexpr ClassNice kClassNice[] = {
    {kPriorityIdle, 19},
    {kPriorityRegular, 0},
    {kPriorityFixedHigh, -5},
    {kPriorityTimeCritical, -15},
};

} // namespace

int niceValueFor(std::uint16_t priorityClass, int level) noexcept
{
    int base = 0;
    for (const auto& entry : kClassNice)
        if (entry.priorityClass == priorityClass)
            base = entry.baseNice;
    return std::clamp(base - level / 8, -20, 19);
}

std::uint16_t setCurrentThreadPriority(std::uint16_t priorityClass, std::int16_t delta) noexcept
{
    if (priorityClass > kPriorityFixedHigh)
        return kInvalidPriorityClass;
    if (delta < -31 || delta > 31)
        return kInvalidPriorityDelta;
    if (priorityClass != kPriorityKeep) {
        current.priorityClass = priorityClass;
        current.level = 0;
    }
    current.level = std::clamp(current.level + delta, 0, 31);
    // PRIO_PROCESS with a thread id sets that one thread's nice value on Linux.
    [[maybe_unused]] const int ignored =
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), niceValueFor(current.priorityClass, current.level));
    return 0;
}

std::uint16_t currentThreadPriority() noexcept
{
    return static_cast<std::uint16_t>((current.priorityClass << 8) | current.level);
}

} // namespace kxcomio::platform
