// Socket port names: "AF_INET:host:port" and "AF_INET6:host:port". The family is matched
// without regard to case (the communications library recognises socket ports that way); the
// host is a name or an address, an IPv6 address in brackets ("AF_INET6:[::1]:23"); the port
// is decimal, 1 to 65535. Parsing only: nothing is looked up here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kxtcpip {

struct PortName {
    int family = 0; // AF_INET or AF_INET6
    std::string host;
    uint16_t port = 0;
};

// Longest host part taken (a DNS name has at most 253 characters; an IPv6 literal with a
// zone name fits as well).
constexpr size_t kMaxHostLength = 255;

// 0 and the parts in `name`, or EINVAL when the text is not a socket port name.
int parsePortName(std::string_view text, PortName& name);

} // namespace kxtcpip
