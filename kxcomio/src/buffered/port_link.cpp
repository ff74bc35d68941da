#include "buffered/port_link.h"

#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kxcomio::handlerport {

namespace {
bool hasDescriptor(const CommPort& port) noexcept
{
    return port.ulKind == PORTKIND_DEVICE || port.ulKind == PORTKIND_PIPE ||
           port.ulKind == PORTKIND_SOCKET;
}
}  // namespace

int inputDescriptor(const CommPort& port) noexcept
{
    return hasDescriptor(port) ? static_cast<int>(port.hPort) : -1;
}

std::size_t bytesWaiting(const CommPort& port) noexcept
{
    if (!hasDescriptor(port))
        return 0;
    int waiting = 0;
    if (::ioctl(port.hPort, FIONREAD, &waiting) != 0 || waiting < 0)
        return 0;
    return static_cast<std::size_t>(waiting);
}

ReadResult readInto(const CommPort& port, std::span<std::uint8_t> into) noexcept
{
    if (!hasDescriptor(port) || into.empty())
        return {};
    const ssize_t n = ::read(port.hPort, into.data(), into.size());
    if (n < 0)
        return {0, static_cast<std::uint16_t>(errno)};
    std::size_t got = static_cast<std::size_t>(n);
    if (port.fTelnet != 0)
        got = undoTelnetDoubling(into.first(got));
    return {got, 0};
}

OutputArea::WriteOutcome write(CommPort& port, std::span<const std::uint8_t> bytes) noexcept
{
    if (!hasDescriptor(port))
        return {0, 0};
    const ssize_t n = ::write(port.hPort, bytes.data(), bytes.size());
    if (n < 0) {
        port.usError = static_cast<std::int16_t>(errno);
        return {0, static_cast<std::uint16_t>(errno)};
    }
    port.usError = 0;
    return {static_cast<std::size_t>(n), 0};
}

void flushDeviceInput(CommPort&) noexcept {}
void flushDeviceOutput(CommPort&) noexcept {}

std::size_t undoTelnetDoubling(std::span<std::uint8_t> bytes) noexcept
{
    std::size_t out = 0;
    for (std::size_t in = 0; in < bytes.size(); ++in) {
        if (bytes[in] == 0xFF) {
            ++in;
            if (in == bytes.size())
                break;
        }
        bytes[out++] = bytes[in];
    }
    return out;
}

}  // namespace kxcomio::handlerport
