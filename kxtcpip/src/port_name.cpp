#include "port_name.h"

#include <netinet/in.h>
#include <strings.h>

#include <cerrno>

namespace kxtcpip {
namespace {

struct Family {
    std::string_view prefix;
    int family;
};

// Longest first, so that "AF_INET6:" is not read as "AF_INET" followed by "6:".
constexpr Family kFamilies[] = {{"AF_INET6:", AF_INET6}, {"AF_INET:", AF_INET}};

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && ::strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool parsePort(std::string_view digits, uint16_t& port)
{
    if (digits.empty() || digits.size() > 5)
        return false;
    uint32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

// Splits "host:port" or "[literal]:port". The port follows the last colon, so an unbracketed
// IPv6 literal still parses; a bracketed host must be followed by ":port" at once.
bool splitHostAndPort(std::string_view rest, std::string_view& host, std::string_view& port)
{
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return false;
        host = rest.substr(1, close - 1);
        port = rest.substr(close + 2);
        return true;
    }
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos)
        return false;
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    return true;
}

bool acceptableHost(std::string_view host)
{
    if (host.empty() || host.size() > kMaxHostLength)
        return false;
    for (const char c : host) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 0x7F || c == '[' || c == ']')
            return false;
    }
    return true;
}

} // namespace

int parsePortName(std::string_view text, PortName& name)
{
    for (const Family& f : kFamilies) {
        if (!startsWithNoCase(text, f.prefix))
            continue;
        std::string_view host, port;
        uint16_t number = 0;
        if (!splitHostAndPort(text.substr(f.prefix.size()), host, port) || !acceptableHost(host) ||
            !parsePort(port, number))
            return EINVAL;
        name.family = f.family;
        name.host.assign(host);
        name.port = number;
        return 0;
    }
    return EINVAL;
}

} // namespace kxtcpip
