// Socket port names: what is taken apart into family, host and port, and what is refused.
#include <gtest/gtest.h>

#include <netinet/in.h>

#include <cerrno>
#include <string>

#include "port_name.h"

namespace {

using kxtcpip::parsePortName;
using kxtcpip::PortName;

struct Good {
    const char* text;
    int family;
    const char* host;
    uint16_t port;
};

TEST(PortName, TakesFamilyHostAndPortApart)
{
    const Good cases[] = {
        {"AF_INET:127.0.0.1:23", AF_INET, "127.0.0.1", 23},
        {"af_inet:bbs.example.org:2323", AF_INET, "bbs.example.org", 2323},
        {"Af_InEt:localhost:1", AF_INET, "localhost", 1},
        {"AF_INET:host:65535", AF_INET, "host", 65535},
        {"AF_INET:host:00023", AF_INET, "host", 23},
        {"AF_INET6:[::1]:23", AF_INET6, "::1", 23},
        {"af_inet6:[fe80::1%lo]:80", AF_INET6, "fe80::1%lo", 80},
        {"AF_INET6:::1:23", AF_INET6, "::1", 23}, // unbracketed: the port follows the last colon
        {"AF_INET6:ip6-localhost:8080", AF_INET6, "ip6-localhost", 8080},
        {"AF_INET:[127.0.0.1]:7", AF_INET, "127.0.0.1", 7},
    };
    for (const Good& c : cases) {
        SCOPED_TRACE(c.text);
        PortName name;
        ASSERT_EQ(parsePortName(c.text, name), 0);
        EXPECT_EQ(name.family, c.family);
        EXPECT_EQ(name.host, c.host);
        EXPECT_EQ(name.port, c.port);
    }
}

TEST(PortName, RefusesWhatIsNotAPortName)
{
    const std::string longHost(kxtcpip::kMaxHostLength + 1, 'a');
    const std::string cases[] = {
        "",
        "AF_INET",
        "AF_INET:",
        "AF_INET:host",
        "AF_INET:host:",
        "AF_INET::23",
        "AF_INET:host:notaport",
        "AF_INET:host:70000",
        "AF_INET:host:65536",
        "AF_INET:host:0",
        "AF_INET:host:-1",
        "AF_INET:host:+23",
        "AF_INET:host:2 3",
        "AF_INET:host:123456",
        "AF_INET:host:23 ",
        "AF_INET:ho st:23",
        "AF_INET:host\t:23",
        "AF_INETX:host:23",
        "AF_INET7:host:23",
        "AF_UNIX:/tmp/x:1",
        "AF_INE:host:23",
        "AF_INET6:[::1:23",
        "AF_INET6:[::1]23",
        "AF_INET6:[::1]:",
        "AF_INET6:[]:23",
        "AF_INET6:[[::1]]:23",
        "AF_INET:" + longHost + ":23",
        std::string("AF_INET:ho\0st:23", 16),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE("'" + text + "'");
        PortName name;
        name.host = "kept";
        EXPECT_EQ(parsePortName(text, name), EINVAL);
        EXPECT_EQ(name.host, "kept") << "a refused name leaves the output alone";
    }
}

TEST(PortName, HostOfTheLongestLengthIsTaken)
{
    const std::string host(kxtcpip::kMaxHostLength, 'h');
    PortName name;
    ASSERT_EQ(parsePortName("AF_INET:" + host + ":9", name), 0);
    EXPECT_EQ(name.host, host);
}

} // namespace
