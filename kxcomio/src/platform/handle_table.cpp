// The handle table. Calls on one port may come from the application's thread and from a
// buffered handler's thread at once, so lookups are guarded and hand out shared ownership.
#include "platform/handle_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>

#include "platform/open_channel.h"

namespace kxcomio::platform {
namespace {

struct Entry {
    ChannelPtr channel;
    bool adopted = false;
    dev_t device = 0; // identity of an adopted descriptor's file
    ino_t inode = 0;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<uint16_t, Entry> entries;
};

Table& table()
{
    static auto* instance = new Table; // never destroyed: ports may close during exit
    return *instance;
}

bool validHandle(uint32_t handle) { return handle >= 1 && handle <= 0xFFFF; }

bool sameFile(const Entry& entry, int fd)
{
    struct stat info { };
    return ::fstat(fd, &info) == 0 && info.st_dev == entry.device && info.st_ino == entry.inode;
}

// Adopts an application's descriptor under the table lock.
ChannelPtr adopt(Table& t, uint16_t fd)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return nullptr;
    ChannelPtr channel;
    if (adoptDescriptor(fd, false, channel) != 0)
        return nullptr;
    t.entries[fd] = Entry{channel, true, info.st_dev, info.st_ino};
    return channel;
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

int registerChannel(const ChannelPtr& channel, uint16_t& handle)
{
    const int fd = channel->descriptor();
    if (!validHandle(static_cast<uint32_t>(fd)))
        return EMFILE;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const auto found = t.entries.find(static_cast<uint16_t>(fd));
    if (found != t.entries.end() && !found->second.adopted)
        return EBUSY;
    t.entries[static_cast<uint16_t>(fd)] = Entry{channel, false, 0, 0}; // a stale adoption goes
    handle = static_cast<uint16_t>(fd);
    return 0;
}

ChannelPtr findChannel(uint32_t handle)
{
    if (!validHandle(handle))
        return nullptr;
    const auto fd = static_cast<uint16_t>(handle);
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const auto found = t.entries.find(fd);
    if (found != t.entries.end()) {
        if (!found->second.adopted || sameFile(found->second, fd))
            return found->second.channel;
        t.entries.erase(found);
    }
    return adopt(t, fd);
}

ChannelPtr unregisterChannel(uint32_t handle)
{
    if (!validHandle(handle))
        return nullptr;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const auto found = t.entries.find(static_cast<uint16_t>(handle));
    if (found == t.entries.end())
        return nullptr;
    ChannelPtr channel = std::move(found->second.channel);
    t.entries.erase(found);
    return channel;
}

int takeOverDescriptor(uint32_t handle, ChannelPtr& channel, bool& existing)
{
    existing = false;
    if (!validHandle(handle))
        return EBADF;
    const auto fd = static_cast<uint16_t>(handle);
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const auto found = t.entries.find(fd);
    if (found != t.entries.end() && !found->second.adopted) {
        existing = true;
        channel = found->second.channel;
        return 0;
    }
    if (found != t.entries.end())
        t.entries.erase(found);
    if (const int error = adoptDescriptor(fd, true, channel))
        return error;
    t.entries[fd] = Entry{channel, false, 0, 0};
    return 0;
}

} // namespace kxcomio::platform
