// The port table file is named by the environment: only a small regular file is read, and a
// refused file makes comN names fail to open instead of reading without end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kxcomio.h"
#include "platform/device_names.h"
#include "platform/memory_serial.h"
#include "platform/port_table_file.h"

namespace {

using kxcomio::platform::kMaxPortTableFileBytes;
using kxcomio::platform::readPortTableFile;

class PortTableFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kx-port-table-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        unsetenv("KXCOMIO_PORTS");
        Comm_ClearErr(nullptr);
    }
    void TearDown() override
    {
        unsetenv("KXCOMIO_PORTS_FILE");
        kxcomio::platform::resetPortTable();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // A table file naming com1 as `device`, padded with comment lines to `size` bytes.
    std::string tableFile(const std::string& device, size_t size)
    {
        std::string text = "com1=" + device + "\n";
        while (text.size() < size)
            text += std::string(79, '#') + "\n";
        text.resize(size);
        const std::string path = dir + "/ports.conf";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string dir;
};

TEST_F(PortTableFile, ReadsASmallRegularFileUpToTheCap)
{
    std::string text;
    EXPECT_EQ(readPortTableFile(tableFile("/dev/ttyUSB0", 40), text), 0);
    EXPECT_EQ(text.substr(0, 18), "com1=/dev/ttyUSB0\n");
    EXPECT_EQ(readPortTableFile(tableFile("/dev/ttyUSB0", kMaxPortTableFileBytes), text), 0);
    EXPECT_EQ(text.size(), kMaxPortTableFileBytes);
}

TEST_F(PortTableFile, RefusesWhatIsNotASmallRegularFile)
{
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {"/dev/zero", EINVAL},
        {dir + "/fifo", EINVAL},
        {dir, EINVAL},
        {tableFile("/dev/ttyUSB0", kMaxPortTableFileBytes + 1), EFBIG},
        {dir + "/missing", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string text = "old";
        EXPECT_EQ(readPortTableFile(c.path, text), c.error);
        EXPECT_EQ(text, "");
    }
}

// A table file once was read whole whatever it was: /dev/zero grew memory without limit, and a
// huge file was taken. Now opening com1 fails with the reason.
TEST_F(PortTableFile, RefusedFileMakesComNamesFailToOpen)
{
    auto line = kxcomio::platform::MemorySerialLine::create("/test/mem-table-com1");
    const struct {
        std::string path;
        uint32_t error;
    } cases[] = {
        {"/dev/zero", EINVAL},
        {tableFile("/test/mem-table-com1", kMaxPortTableFileBytes + 1), EFBIG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        setenv("KXCOMIO_PORTS_FILE", c.path.c_str(), 1);
        kxcomio::platform::resetPortTable();
        EXPECT_EQ(CommOpen3("com1", 0), nullptr);
        EXPECT_EQ(Comm_Err(nullptr), c.error);
        EXPECT_EQ(kxcomio::platform::devicePathFor("/dev/ttyS3"), "/dev/ttyS3") << "other names still work";
    }
    setenv("KXCOMIO_PORTS_FILE", tableFile("/test/mem-table-com1", 200).c_str(), 1);
    kxcomio::platform::resetPortTable();
    CommPort* port = CommOpen3("com1", 0);
    ASSERT_NE(port, nullptr) << Comm_Err(nullptr);
    EXPECT_EQ(CommClose(port), 0);
}

} // namespace
