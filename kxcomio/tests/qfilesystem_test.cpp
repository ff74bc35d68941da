// QFileSystem on Linux: drive 0 is the current directory's file system.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "check/file_system.h"
#include "kxcomio.h"

namespace {

TEST(QFileSystem, FatFlagPointerIsRequired)
{
    uint16_t size = 16;
    char name[16];
    EXPECT_EQ(QFileSystem(0, &size, name, nullptr), 87);
}

TEST(QFileSystem, CapacityWithoutBufferIsRefused)
{
    uint16_t size = 16;
    uint32_t fat = 7;
    EXPECT_EQ(QFileSystem(0, &size, nullptr, &fat), 87);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(fat, 0u);
}

TEST(QFileSystem, CurrentDriveNameMatchesTheMount)
{
    const kxcomio::FileSystemName expected = kxcomio::fileSystemOfPath(".");
    ASSERT_EQ(expected.error, 0);
    ASSERT_FALSE(expected.name.empty());

    char name[64];
    uint16_t size = sizeof name;
    uint32_t fat = 7;
    ASSERT_EQ(QFileSystem(0, &size, name, &fat), 0);
    EXPECT_STREQ(name, expected.name.c_str());
    EXPECT_EQ(size, expected.name.size() + 1);
    EXPECT_EQ(fat, expected.isFat() ? 1u : 0u);
}

TEST(QFileSystem, NameThatDoesNotFitLeavesSizeZeroAndBufferEmpty)
{
    char name[2] = {'x', 'x'};
    uint16_t size = 1;
    uint32_t fat = 7;
    ASSERT_EQ(QFileSystem(0, &size, name, &fat), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(name[0], '\0');
}

TEST(QFileSystem, SizeOnlyReportsTheNeededLength)
{
    uint16_t size = 0;
    uint32_t fat = 7;
    ASSERT_EQ(QFileSystem(0, &size, nullptr, &fat), 0);
    EXPECT_EQ(size, kxcomio::fileSystemOfPath(".").name.size() + 1);
}

TEST(QFileSystem, FlagOnlyQuery)
{
    uint32_t fat = 7;
    EXPECT_EQ(QFileSystem(0, nullptr, nullptr, &fat), 0);
    EXPECT_EQ(fat, kxcomio::fileSystemOfPath(".").isFat() ? 1u : 0u);
}

TEST(QFileSystem, UnmappedDriveFailsWithTheSystemCode)
{
    uint32_t fat = 7;
    EXPECT_EQ(QFileSystem(26, nullptr, nullptr, &fat), ENODEV);
    EXPECT_EQ(fat, 0u);
}

TEST(FileSystemName, OnlyMsdosIsFat)
{
    kxcomio::FileSystemName fs;
    fs.name = "FAT";
    EXPECT_TRUE(fs.isFat());
    fs.name = "VFAT";
    EXPECT_FALSE(fs.isFat());
}

TEST(FileSystemName, MissingPathGivesTheSystemCode)
{
    EXPECT_EQ(kxcomio::fileSystemOfPath("/no/such/dir/here").error, ENOENT);
}

} // namespace

namespace {

kxcomio::FileSystemName named(const char* name)
{
    kxcomio::FileSystemName fs;
    fs.name = name;
    return fs;
}

TEST(FileSystemQuery, FatNameTooLongForTheBufferStillSetsTheFlag)
{
    char name[3] = {'x', 'x', 'x'};
    uint16_t size = 3;
    uint32_t fat = 0;
    EXPECT_EQ(kxcomio::fileSystemQuery([] { return named("FAT"); }, &size, name, &fat), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(name[0], '\0');
    EXPECT_EQ(fat, 1u);
}

TEST(FileSystemQuery, FlagOnlyOnANonFatDrive)
{
    uint32_t fat = 7;
    EXPECT_EQ(kxcomio::fileSystemQuery([] { return named("HPFS"); }, nullptr, nullptr, &fat), 0);
    EXPECT_EQ(fat, 0u);
}

TEST(FileSystemQuery, FatPrefixAloneIsNotFat)
{
    char name[8];
    uint16_t size = sizeof name;
    uint32_t fat = 7;
    EXPECT_EQ(kxcomio::fileSystemQuery([] { return named("FAT32"); }, &size, name, &fat), 0);
    EXPECT_STREQ(name, "FAT32");
    EXPECT_EQ(size, 6);
    EXPECT_EQ(fat, 0u);
}

} // namespace
