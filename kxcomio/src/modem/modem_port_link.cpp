#include "modem/modem_port_link.h"

#include <cerrno>
#include <unistd.h>

namespace kxcomio::modem {

std::uint16_t writeText(CommPort& port, std::string_view text) noexcept
{
    if (port.ulKind == PORTKIND_NULL)
        return 0;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(port.hPort, text.data() + done, text.size() - done);
        if (n < 0) {
            port.usError = static_cast<std::int16_t>(errno);
            return static_cast<std::uint16_t>(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    port.usError = 0;
    return 0;
}

void dropDtr(CommPort&, std::uint16_t) noexcept {}

}  // namespace kxcomio::modem
