// The open connections by 16-bit handle. Descriptors may be any number; the handle is the
// table's own (1..65535, 0 never), given out round-robin so that a handle just closed is not
// met again at once. A call on a handle holds the connection for its duration, so a close on
// another thread never leaves it reading or writing a descriptor number that has been reused.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace kxtcpip {

// Owns one connected descriptor; closes it when the last holder lets go.
class Connection {
public:
    explicit Connection(int fd) noexcept : fd_(fd) { }
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd() const noexcept { return fd_; }

private:
    int fd_;
};

using ConnectionPtr = std::shared_ptr<Connection>;

class SocketTable {
public:
    explicit SocketTable(uint32_t capacity = 65535) : capacity_(capacity) { }

    // 0 and the new handle, or EMFILE when every handle is taken.
    int add(ConnectionPtr connection, uint16_t& handle);
    // The connection behind the handle, or null.
    ConnectionPtr find(uint16_t handle) const;
    // Takes the connection out of the table (null when there is none); it closes when the
    // last holder lets go.
    ConnectionPtr remove(uint16_t handle);
    size_t size() const;

private:
    mutable std::mutex mutex_;
    std::map<uint16_t, ConnectionPtr> open_;
    uint32_t capacity_;
    uint16_t last_ = 0;
};

// The process's table, used by the entry points.
SocketTable& sockets();

} // namespace kxtcpip
