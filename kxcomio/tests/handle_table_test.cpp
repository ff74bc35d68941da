// 16-bit port handles over Linux descriptors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/handle_table.h"
#include "platform/open_channel.h"

namespace {

using namespace kxcomio::platform;

TEST(HandleTable, OwnedEntriesAreNotTakenTwiceAndAdoptionsFollowTheFile)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ChannelPtr owned;
    bool existing = true;
    ASSERT_EQ(takeOverDescriptor(static_cast<uint32_t>(pair[0]), owned, existing), 0);
    EXPECT_FALSE(existing);
    uint16_t handle = 0;
    EXPECT_EQ(registerChannel(owned, handle), EBUSY);
    ChannelPtr again;
    ASSERT_EQ(takeOverDescriptor(static_cast<uint32_t>(pair[0]), again, existing), 0);
    EXPECT_TRUE(existing);
    EXPECT_EQ(again, owned);
    EXPECT_EQ(unregisterChannel(static_cast<uint32_t>(pair[0])), owned);
    owned->close();

    // An application's descriptor is adopted on use and dropped when the number is reused
    // for another file.
    const ChannelPtr adopted = findChannel(static_cast<uint32_t>(pair[1]));
    ASSERT_NE(adopted, nullptr);
    EXPECT_EQ(findChannel(static_cast<uint32_t>(pair[1])), adopted);
    ::close(pair[1]);
    int other[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
    ASSERT_EQ(::dup2(other[0], pair[1]), pair[1]);
    const ChannelPtr fresh = findChannel(static_cast<uint32_t>(pair[1]));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, adopted);
    EXPECT_EQ(findChannel(0), nullptr);
    EXPECT_EQ(findChannel(70000), nullptr);
    unregisterChannel(static_cast<uint32_t>(pair[1]));
    ::close(pair[1]);
    ::close(other[0]);
    ::close(other[1]);
}

} // namespace
