#include "modem/modem_port_link.h"

#include "kxcomio/port.h"

#include <algorithm>

namespace kxcomio::modem {

std::uint16_t writeText(CommPort& port, std::string_view text) noexcept
{
    // One write for any command a modem takes; a longer text goes out in 16-bit sized parts.
    std::uint16_t status = COMM_OK;
    std::size_t done = 0;
    do {
        const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(text.size() - done, 0xFFFF));
        std::uint16_t count = 0;
        status = CommWriteStr(&port, text.data() + done, length, &count);
        done += length;
    } while (status == COMM_OK && done < text.size());
    return status;
}

void dropDtr(CommPort& port, std::uint16_t milliseconds) noexcept { CommDropDTR(&port, milliseconds); }

} // namespace kxcomio::modem
