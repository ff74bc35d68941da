// Library frame: version, error words, and the SERLYN2FLAGS reader.
#include <gtest/gtest.h>

#include <cstdlib>

#include "frame/errors.h"
#include "frame/settings.h"
#include "kxcomio.h"

namespace {

using kxcomio::LibrarySettings;
using kxcomio::parseSerlynFlags;

TEST(LibraryFrame, VersionIsOnePointZero) { EXPECT_EQ(Serlyn2Version(), 256); }

TEST(LibraryFrame, ErrorWordsAreReadAndClearedSeparately)
{
    CommPort port{};
    port.usError = 5;
    kxcomio::setLibraryError(87);
    EXPECT_EQ(Comm_Err(&port), 5);
    EXPECT_EQ(Comm_Err(nullptr), 87);

    EXPECT_EQ(Comm_ClearErr(nullptr), 0);
    EXPECT_EQ(Comm_Err(nullptr), 0);
    EXPECT_EQ(Comm_Err(&port), 5) << "a null port clears only the library word";

    kxcomio::setLibraryError(50);
    EXPECT_EQ(Comm_ClearErr(&port), 0);
    EXPECT_EQ(port.usError, 0);
    EXPECT_EQ(Comm_Err(nullptr), 0) << "clearing a port also clears the library word";
}

TEST(LibraryFrame, ErrorWordCarriesSixteenBitCodes)
{
    CommPort port{};
    port.usError = -1;
    EXPECT_EQ(Comm_Err(&port), 65535);
}

TEST(SerlynFlags, DefaultsWhenEmpty)
{
    const LibrarySettings s = parseSerlynFlags("");
    EXPECT_TRUE(s.archiveAttribute);
    EXPECT_TRUE(s.presizeFiles);
    EXPECT_EQ(s.abortCheckMode, 2);
    EXPECT_TRUE(s.utcYModem) << "file times are UTC, as on the wire of every peer";
    EXPECT_TRUE(s.utcZModem);
    EXPECT_FALSE(s.extendedBuffering);
}

TEST(SerlynFlags, SettingsInForceMatchTheEnvironmentAtLoad)
{
    const char* value = std::getenv("SERLYN2FLAGS");
    const LibrarySettings expected = parseSerlynFlags(value ? value : "");
    const LibrarySettings& actual = kxcomio::librarySettings();
    EXPECT_EQ(actual.archiveAttribute, expected.archiveAttribute);
    EXPECT_EQ(actual.abortCheckMode, expected.abortCheckMode);
    EXPECT_EQ(actual.extendedBuffering, expected.extendedBuffering);
}

struct FlagsCase {
    const char* value;
    bool archive;
    uint16_t abortMode;
    bool presize;
    bool utcY;
    bool utcZ;
    bool extended;
};

class SerlynFlagsTable : public ::testing::TestWithParam<FlagsCase> { };

TEST_P(SerlynFlagsTable, GivesTheExpectedSettings)
{
    const FlagsCase& c = GetParam();
    SCOPED_TRACE(c.value);
    const LibrarySettings s = parseSerlynFlags(c.value);
    EXPECT_EQ(s.archiveAttribute, c.archive);
    EXPECT_EQ(s.abortCheckMode, c.abortMode);
    EXPECT_EQ(s.presizeFiles, c.presize);
    EXPECT_EQ(s.utcYModem, c.utcY);
    EXPECT_EQ(s.utcZModem, c.utcZ);
    EXPECT_EQ(s.extendedBuffering, c.extended);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SerlynFlagsTable,
    ::testing::Values(
        FlagsCase{"a:0;k:1;t:yz;x:y", false, 1, true, true, true, true},
        FlagsCase{"x:n;x:y", true, 2, true, true, true, true}, FlagsCase{"X:YN", true, 2, true, true, true, false},
        FlagsCase{"x:tqf", true, 2, true, true, true, false}, FlagsCase{"K:9", true, 2, true, true, true, false},
        FlagsCase{"k:0", true, 0, true, true, true, false}, FlagsCase{"K", true, 2, true, true, true, false},
        FlagsCase{"k:0;K", true, 0, true, true, true, false},
        FlagsCase{"k:1;K:;a:0", false, 1, true, true, true, false}, FlagsCase{"P:0", true, 2, false, true, true, false},
        FlagsCase{"p:x", true, 2, true, true, true, false}, FlagsCase{"A:;P:0", true, 2, false, true, true, false},
        FlagsCase{" a:0", true, 2, true, true, true, false}, FlagsCase{"t:y;t:z;t:q", true, 2, true, true, true, false},
        FlagsCase{"t:y", true, 2, true, true, false, false}, FlagsCase{"T:Z;a:0", false, 2, true, false, true, false},
        FlagsCase{"t:n", true, 2, true, false, false, false}, FlagsCase{"t:", true, 2, true, false, false, false},
        FlagsCase{"Q:1;;a0;a:0", false, 2, true, true, true, false}, FlagsCase{";;;", true, 2, true, true, true, false},
        FlagsCase{"x:y;", true, 2, true, true, true, true}, FlagsCase{"a:", true, 2, true, true, true, false}));

TEST(SerlynFlags, EarlierSettingsSurviveEmptyValues)
{
    LibrarySettings base;
    base.abortCheckMode = 0;
    base.extendedBuffering = true;
    const LibrarySettings s = parseSerlynFlags("k:;x:", base);
    EXPECT_EQ(s.abortCheckMode, 0);
    EXPECT_TRUE(s.extendedBuffering);
}

} // namespace
