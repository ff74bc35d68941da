// The output area calls of the buffered handler. They run on the application's thread and
// take no lock: one application thread at a time uses them.
#include "buffered/buff_handler.h"
#include "buffered/buffered_internal.h"
#include "buffered/handler_use.h"
#include "buffered/port_link.h"

namespace {

using kxcomio::buffered::HandlerUse;

} // namespace

namespace kxcomio::buffered {

void appendOutputUnchecked(CommPort* port, std::uint8_t byte) noexcept
{
    if (const HandlerUse handler(port); handler)
        handler->output().appendUnchecked(byte);
}

void appendOutputUnchecked(CommPort* port, std::span<const std::uint8_t> bytes) noexcept
{
    if (const HandlerUse handler(port); handler)
        handler->output().appendUnchecked(bytes);
}

std::size_t outputRoom(CommPort* port) noexcept
{
    const HandlerUse handler(port);
    return handler ? handler->output().size() - handler->output().fill() : 0;
}

} // namespace kxcomio::buffered

extern "C" {

KXCOMIO_API uint16_t CommBufferByte(CommPort* pPort, uint8_t bByte)
{
    const HandlerUse handler(pPort);
    if (!handler)
        return COMM_ERR_INVALID_PARAMETER;
    return handler->output().bufferByte(bByte);
}

KXCOMIO_API uint16_t CommBufferString(CommPort* pPort, const void* pData, uint16_t usLength)
{
    const HandlerUse handler(pPort);
    if (!handler || (pData == nullptr && usLength != 0))
        return COMM_ERR_INVALID_PARAMETER;
    return handler->output().bufferString({static_cast<const std::uint8_t*>(pData), usLength});
}

KXCOMIO_API uint16_t CommFlushOutBuff(CommPort* pPort)
{
    const HandlerUse handler(pPort);
    if (!handler)
        return 0;
    handler->output().flush(
        [pPort](std::span<const std::uint8_t> chunk) { return kxcomio::handlerport::write(*pPort, chunk); });
    return 0;
}

KXCOMIO_API uint16_t CommPurgeOutBuff(CommPort* pPort)
{
    const HandlerUse handler(pPort);
    if (!handler)
        return 0;
    if (pPort->ulKind == PORTKIND_DEVICE)
        kxcomio::handlerport::flushDeviceOutput(*pPort);
    handler->output().clear();
    return 0;
}

} // extern "C"
