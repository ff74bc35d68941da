// Message texts and the protocol table of the transfer frame.
#include "kxcomio/xfer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>

namespace {

std::string text(uint16_t msg, const void* datum)
{
    char buffer[XFER_MSGTEXT_MAX];
    std::memset(buffer, 'x', sizeof buffer);
    return XferMsgText(buffer, msg, datum);
}

} // namespace

TEST(XferProtocols, TableAndNameQueries)
{
    EXPECT_EQ(XferEnumProtocols(), 4);
    uint16_t length = 0;
    uint16_t caps = 0;
    EXPECT_EQ(XferGetName(3, &length, nullptr, &caps), 0);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(caps, 15);

    length = 99;
    caps = 99;
    EXPECT_EQ(XferGetName(4, &length, nullptr, &caps), 87);
    EXPECT_EQ(length, 99);
    EXPECT_EQ(caps, 99);

    char name[16] = {};
    length = 7; // exactly the name and its zero
    EXPECT_EQ(XferGetName(1, &length, name, &caps), 0);
    EXPECT_STREQ(name, "XModem");
    EXPECT_EQ(caps, 3);
    length = 16;
    EXPECT_EQ(XferGetName(0, &length, name, &caps), 0);
    EXPECT_EQ(length, 6);
    EXPECT_STREQ(name, "Ascii");
    EXPECT_EQ(caps, 2);
    length = 4;
    EXPECT_EQ(XferGetName(2, &length, name, &caps), 122);
    EXPECT_EQ(length, 7);
    length = 16;
    EXPECT_EQ(XferGetName(2, &length, nullptr, &caps), 87);
}

TEST(XferMessages, TextsWithTheirData)
{
    uint16_t one = 1;
    uint16_t zero = 0;
    uint32_t bytes = 123456;
    char info[] = "2900 1234";
    char path[] = "/tmp/x.bin";
    XferFileEntry entry{path, info, nullptr};
    XferFileInfo withInfo{path, info};
    XferFileInfo withoutInfo{path, nullptr};
    char empty[] = "";
    XferFileInfo emptyInfo{path, empty};
    uint16_t escape = 0xAB;
    uint16_t code = 234;
    XferBPFileReport bp{"f.txt", 99, 3};
    XferBPProgress progress{5000, 50, 1, 5, 960};
    struct Case {
        uint16_t msg;
        const void* datum;
        const char* expected;
    } cases[] = {
        {0, nullptr, "Transfer successful"},
        {1, &one, "Begin XModem transfer (CHKSUM)"},
        {2, &one, "Begin XModem1K transfer (CRC)"},
        {2, &zero, "Begin XModem transfer (CRC)"},
        {3, nullptr, "Begin YModem transfer (CRC)"},
        {4, nullptr, "Begin ZModem transfer"},
        {5, &one, "Transmit block 1"},
        {6, &bytes, "Packet transmitted, total bytes: 123456"},
        {7, &one, "Retry block 1"},
        {8, &bytes, "Retry packet"},
        {9, &one, "Receiving block 2"},
        {10, &bytes, "Packet received, total bytes: 123456"},
        {11, path, "Transmitting file /tmp/x.bin"},
        {12, &entry, "Transmitting file /tmp/x.bin, 2900 bytes"},
        {13, path, "Receiving file /tmp/x.bin"},
        {14, &withInfo, "Receiving file /tmp/x.bin, 2900 bytes"},
        {14, &withoutInfo, "Receiving file /tmp/x.bin, size unknown"},
        {14, &emptyInfo, "Receiving file /tmp/x.bin, 0 bytes"},
        {15, &withInfo, "UNKNOWN TRANSFER MSG: 15"},
        {16, &bp, "BPlus: \"f.txt\" (99) 3"},
        {17, &progress, "BPlus: 5000 sent (50%, 960 cps),  1:05 remaining"},
        {18, &progress, "BPlus: 5000 received (50%, 960 cps),  1:05 remaining"},
        {19, &bp, "BPlus receive: \"f.txt\" (99) 3"},
        {20, &bp, "BPlus transmit: \"f.txt\" (99) 3"},
        {21, &bp, "BPlus resume: \"f.txt\" (99) 3"},
        {22, &bp, "BPlus resume attempt: \"f.txt\" (99) 3"},
        {23, &bytes, "BPlus: 123456 bytes sent"},
        {24, &bytes, "BPlus: 123456 bytes received"},
        {25, path, "BPlus: \"/tmp/x.bin\""},
        {26, path, "UNKNOWN TRANSFER MSG: 26"},
        {0x110, nullptr, "Sender timed out"},
        {0x111, nullptr, "Invalid SOH"},
        {0x112, nullptr, "Invalid block number"},
        {0x113, nullptr, "Bad CHKSUM or CRC"},
        {0x114, nullptr, "Timeout."},
        {0x115, nullptr, "Data subpacket too long."},
        {0x116, nullptr, "Garbled data subpacket."},
        {0x117, &escape, "Bad escape sequence ab"},
        {0x118, &one, "BPlus transmit error (1)"},
        {0x119, &one, "BPlus receive error (1)"},
        {0x120, nullptr, "User cancelled."},
        {0x121, nullptr, "Remote cancelled."},
        {0x122, nullptr, "Too many retries."},
        {0x123, nullptr, "Can't open any requested files."},
        {0x1000, nullptr, "Not enough memory to allocate buffer."},
        {0x1001, path, "Cannot open file: /tmp/x.bin"},
        {0x1002, path, "Read error on file: /tmp/x.bin"},
        {0x1003, &code, "Communications error 234"},
        {0x1004, &one, "Word length must be 8 bits, currently set to 1"},
        {0x1005, nullptr, "Cannot change file size."},
        {0x1006, nullptr, "Cannot change file time/date stamp."},
        {0x1007, path, "Write error on file: /tmp/x.bin"},
        {0xFFFF, nullptr, "Transfer failed"},
        {0x124, nullptr, "The line was hung up or the connection closed."},
        {0x125, nullptr, "UNKNOWN TRANSFER MSG: 293"},
        {0x8000, nullptr, "UNKNOWN TRANSFER MSG: 32768"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        EXPECT_EQ(text(c.msg, c.datum), c.expected);
    }
}

TEST(XferMessages, AllocatedTextsAndTheConstantNoMemoryText)
{
    char* constant = XferMsgText(nullptr, 0x1000, nullptr);
    EXPECT_STREQ(constant, "Not enough memory to allocate buffer.");
    EXPECT_EQ(XferMsgText(nullptr, 0x1000, nullptr), constant) << "always the same constant";

    char* unknown = XferMsgText(nullptr, 15, nullptr);
    ASSERT_NE(unknown, constant);
    EXPECT_STREQ(unknown, "UNKNOWN TRANSFER MSG: 15");
    char* failed = XferMsgText(nullptr, 0xFFFF, nullptr);
    EXPECT_STREQ(failed, "Transfer failed");
    munmap(unknown, std::strlen(unknown) + 1);
    munmap(failed, std::strlen(failed) + 1);
}

TEST(XferMessages, LongFileNamesStayInsideTheBuffer)
{
    std::string name(5000, 'n');
    name += "/tail.bin";
    char buffer[XFER_MSGTEXT_MAX + 16];
    std::memset(buffer, 0x55, sizeof buffer);
    XferMsgText(buffer, 0x1007, name.c_str());
    EXPECT_LT(std::strlen(buffer), size_t{XFER_MSGTEXT_MAX});
    EXPECT_EQ(static_cast<unsigned char>(buffer[XFER_MSGTEXT_MAX]), 0x55);
    std::string shown(buffer);
    EXPECT_EQ(shown.rfind("Write error on file: ...", 0), 0u);
    EXPECT_EQ(shown.substr(shown.size() - 9), "/tail.bin");

    XferFileInfo info{name.data(), nullptr};
    char* allocated = XferMsgText(nullptr, 14, &info);
    EXPECT_LT(std::strlen(allocated), size_t{XFER_MSGTEXT_MAX});
    munmap(allocated, std::strlen(allocated) + 1);
}
