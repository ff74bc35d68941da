// The handle table. Calls on one port may come from the application's thread and from a
// buffered handler's thread at once, so lookups are guarded and hand out shared ownership.
#include "platform/handle_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>

namespace kxcomio::platform {
namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<uint16_t, ChannelPtr> channels;
};

Table &table()
{
    static auto *instance = new Table; // never destroyed: ports may close during exit
    return *instance;
}

} // namespace

int handleSizedDescriptor(int fd)
{
    if (fd >= 1 && fd <= 0xFFFF)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
    const int saved = errno;
    ::close(fd);
    if (moved < 0) {
        errno = saved;
        return -1;
    }
    if (moved > 0xFFFF) {
        ::close(moved);
        errno = EMFILE;
        return -1;
    }
    return moved;
}

int registerChannel(const ChannelPtr &channel, uint16_t &handle)
{
    const int fd = channel->descriptor();
    if (fd < 1 || fd > 0xFFFF)
        return EMFILE;
    std::lock_guard lock(table().mutex);
    const auto [where, added] = table().channels.emplace(static_cast<uint16_t>(fd), channel);
    if (!added)
        return EBUSY;
    handle = where->first;
    return 0;
}

ChannelPtr findChannel(uint32_t handle)
{
    if (handle == 0 || handle > 0xFFFF)
        return nullptr;
    std::lock_guard lock(table().mutex);
    const auto found = table().channels.find(static_cast<uint16_t>(handle));
    return found == table().channels.end() ? nullptr : found->second;
}

ChannelPtr unregisterChannel(uint32_t handle)
{
    if (handle == 0 || handle > 0xFFFF)
        return nullptr;
    std::lock_guard lock(table().mutex);
    const auto found = table().channels.find(static_cast<uint16_t>(handle));
    if (found == table().channels.end())
        return nullptr;
    ChannelPtr channel = std::move(found->second);
    table().channels.erase(found);
    return channel;
}

} // namespace kxcomio::platform
