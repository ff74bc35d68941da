// Socket port names from outside (a command line, a settings file): the parser must take any
// bytes without crashing, and a name it accepts must come back the same when put together
// again from its parts.
#include <netinet/in.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "port_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kxtcpip::PortName name;
    if (kxtcpip::parsePortName(text, name) != 0)
        return 0;
    if (name.host.empty() || name.host.size() > kxtcpip::kMaxHostLength || name.port == 0 ||
        (name.family != AF_INET && name.family != AF_INET6))
        std::abort();
    const std::string again = std::string(name.family == AF_INET6 ? "AF_INET6:[" : "AF_INET:[") + name.host +
        "]:" + std::to_string(name.port);
    kxtcpip::PortName reparsed;
    if (kxtcpip::parsePortName(again, reparsed) != 0 || reparsed.family != name.family || reparsed.host != name.host ||
        reparsed.port != name.port)
        std::abort();
    return 0;
}
