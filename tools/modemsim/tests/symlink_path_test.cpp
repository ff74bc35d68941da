#include "symlink_path.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SymlinkPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kxmodemsim-link-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/modem";
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::string target() const
    {
        char buf[256] = {};
        const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }

    std::string dir;
    std::string path;
};

TEST_F(SymlinkPathTest, MakesANewLink)
{
    EXPECT_EQ(modemsim::linkTo("/dev/pts/7", path), "");
    EXPECT_EQ(target(), "/dev/pts/7");
}

TEST_F(SymlinkPathTest, ReplacesAnOldLinkEvenADanglingOne)
{
    ASSERT_EQ(symlink("/dev/pts/nothing-here", path.c_str()), 0);
    EXPECT_EQ(modemsim::linkTo("/dev/pts/7", path), "");
    EXPECT_EQ(target(), "/dev/pts/7");
}

TEST_F(SymlinkPathTest, RefusesFilesAndDirectoriesAndLeavesThem)
{
    std::ofstream(path) << "data";
    EXPECT_NE(modemsim::linkTo("/dev/pts/7", path), "");
    struct stat st { };
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 4);

    const std::string sub = dir + "/folder";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    EXPECT_NE(modemsim::linkTo("/dev/pts/7", sub), "");
    ASSERT_EQ(lstat(sub.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(SymlinkPathTest, RemovesOnlyItsOwnLink)
{
    ASSERT_EQ(modemsim::linkTo("/dev/pts/7", path), "");
    modemsim::unlinkIfPointsTo("/dev/pts/8", path);
    EXPECT_EQ(target(), "/dev/pts/7") << "another run's link stays";
    modemsim::unlinkIfPointsTo("/dev/pts/7", path);
    struct stat st { };
    EXPECT_NE(lstat(path.c_str(), &st), 0);

    std::ofstream(path) << "data";
    modemsim::unlinkIfPointsTo("/dev/pts/7", path);
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << "a file is never removed";
}

} // namespace
