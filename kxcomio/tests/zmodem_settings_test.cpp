// The ZModem options record and the line speed decide time-outs, the garbage limit and the
// subpacket sizes.
#include <gtest/gtest.h>

#include "xfer/zmodem_settings.h"

using kxcomio::zm::makeZModemSettings;

TEST(ZModemSettings, SubpacketSizeByLineSpeedAndOptions)
{
    struct Case {
        const char* what;
        uint16_t blockSize; // 0xFFFF: no options record
        uint16_t speed;
        bool takeLarger;
        uint16_t expected;
    } cases[] = {
        {"defaults", 0xFFFF, 38400, false, 1024},
        {"300 bps", 0xFFFF, 300, false, 256},
        {"1200 bps", 0xFFFF, 1200, false, 512},
        {"speed unknown counts as 38400", 0xFFFF, 0, false, 1024},
        {"larger size needs the option bit", 4096, 38400, false, 1024},
        {"larger size with the option bit", 4096, 38400, true, 4096},
        {"a smaller size is always taken", 256, 38400, false, 256},
        {"below 24 is ignored", 23, 38400, true, 1024},
        {"above 8192 is ignored", 8193, 38400, true, 1024},
        {"8192 is the largest", 8192, 1200, true, 8192},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XferZModemOptions options{};
        options.usBlockSize = c.blockSize;
        auto s = makeZModemSettings(c.blockSize == 0xFFFF ? nullptr : &options, c.speed, c.takeLarger);
        EXPECT_EQ(s.blockSize, c.expected);
        EXPECT_EQ(s.maxBlockSize, c.expected);
    }
}

TEST(ZModemSettings, TimeoutAndGarbageLimit)
{
    XferZModemOptions options{};
    auto s = makeZModemSettings(&options, 0, false);
    EXPECT_EQ(s.linkTimeoutMs, 4000u);
    EXPECT_EQ(s.lineSpeed, 38400);
    EXPECT_EQ(s.garbageLimit, 1400u + 38400u);
    for (auto [asked, taken] : {std::pair{9, 4000}, {10, 10}, {10000, 10000}, {10001, 4000}}) {
        options.usTimeout = uint16_t(asked);
        EXPECT_EQ(makeZModemSettings(&options, 9600, false).linkTimeoutMs, uint32_t(taken)) << asked;
    }
    options.usGarbageLimit = 100;
    EXPECT_EQ(makeZModemSettings(&options, 2400, false).garbageLimit, 2500u);
}
