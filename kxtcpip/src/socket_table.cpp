#include "socket_table.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kxtcpip {

Connection::~Connection()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int SocketTable::add(ConnectionPtr connection, uint16_t& handle)
{
    std::lock_guard lock(mutex_);
    const uint32_t limit = std::min<uint32_t>(capacity_, 65535);
    if (open_.size() >= limit)
        return EMFILE;
    uint16_t candidate = last_;
    for (;;) {
        candidate = static_cast<uint16_t>(candidate >= limit ? 1 : candidate + 1);
        if (!open_.contains(candidate))
            break;
    }
    open_.emplace(candidate, std::move(connection));
    last_ = candidate;
    handle = candidate;
    return 0;
}

ConnectionPtr SocketTable::find(uint16_t handle) const
{
    std::lock_guard lock(mutex_);
    const auto it = open_.find(handle);
    return it == open_.end() ? nullptr : it->second;
}

ConnectionPtr SocketTable::remove(uint16_t handle)
{
    std::lock_guard lock(mutex_);
    const auto it = open_.find(handle);
    if (it == open_.end())
        return nullptr;
    ConnectionPtr connection = std::move(it->second);
    open_.erase(it);
    return connection;
}

size_t SocketTable::size() const
{
    std::lock_guard lock(mutex_);
    return open_.size();
}

SocketTable& sockets()
{
    static auto* table = new SocketTable; // never destroyed: calls may come while the process exits
    return *table;
}

} // namespace kxtcpip
