// The handle table: handles 1..65535 given out round-robin, never 0, a full table refused,
// and a connection held by a caller outliving its removal from the table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "socket_table.h"

namespace {

using kxtcpip::Connection;
using kxtcpip::ConnectionPtr;
using kxtcpip::SocketTable;

ConnectionPtr someConnection() { return std::make_shared<Connection>(-1); }

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(SocketTable, HandlesAreNeverZeroAndNotReusedAtOnce)
{
    SocketTable table(3);
    uint16_t a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(table.add(someConnection(), a), 0);
    ASSERT_EQ(table.add(someConnection(), b), 0);
    ASSERT_EQ(table.add(someConnection(), c), 0);
    EXPECT_EQ((std::set<uint16_t>{a, b, c}), (std::set<uint16_t>{1, 2, 3}));
    EXPECT_EQ(table.add(someConnection(), d), EMFILE);
    EXPECT_EQ(d, 0) << "a refused add gives no handle";

    ASSERT_NE(table.remove(b), nullptr);
    EXPECT_EQ(table.remove(b), nullptr) << "a handle goes away once";
    EXPECT_EQ(table.find(b), nullptr);
    ASSERT_EQ(table.add(someConnection(), d), 0);
    EXPECT_EQ(d, b) << "the only free handle";
    EXPECT_EQ(table.size(), 3u);
}

TEST(SocketTable, RoundRobinSkipsHandlesInUseAndWrapsPastTheTop)
{
    SocketTable table; // the full 16-bit range
    uint16_t first = 0;
    ASSERT_EQ(table.add(someConnection(), first), 0);
    EXPECT_EQ(first, 1);
    uint16_t h = 0;
    for (int i = 2; i <= 65535; ++i)
        ASSERT_EQ(table.add(someConnection(), h), 0);
    EXPECT_EQ(h, 65535);
    EXPECT_EQ(table.add(someConnection(), h), EMFILE);
    ASSERT_NE(table.remove(40000), nullptr);
    ASSERT_NE(table.remove(7), nullptr);
    ASSERT_EQ(table.add(someConnection(), h), 0);
    EXPECT_EQ(h, 7) << "after 65535 comes 1; 1..6 are taken";
    ASSERT_EQ(table.add(someConnection(), h), 0);
    EXPECT_EQ(h, 40000);
}

TEST(SocketTable, DescriptorClosesWhenTheLastHolderLetsGo)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    SocketTable table;
    uint16_t handle = 0;
    ASSERT_EQ(table.add(std::make_shared<Connection>(pair[0]), handle), 0);
    ConnectionPtr held = table.find(handle);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->fd(), pair[0]);
    table.remove(handle);
    EXPECT_TRUE(isOpen(pair[0])) << "a call still working on it keeps it open";
    held.reset();
    EXPECT_FALSE(isOpen(pair[0]));
    ::close(pair[1]);
}

} // namespace
