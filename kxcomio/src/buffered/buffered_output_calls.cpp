// The output area calls of the buffered handler. They run on the application's thread and
// take no lock: one application thread at a time uses them.
#include "buffered/buff_handler.h"
#include "buffered/buffered_internal.h"
#include "buffered/port_link.h"

namespace {

BuffHandler* handlerOf(CommPort* port) noexcept
{
    return port != nullptr ? port->pBuffHandler : nullptr;
}

}  // namespace

namespace kxcomio::buffered {

void appendOutputUnchecked(CommPort* port, std::uint8_t byte) noexcept
{
    if (BuffHandler* handler = handlerOf(port))
        handler->output().appendUnchecked(byte);
}

void appendOutputUnchecked(CommPort* port, std::span<const std::uint8_t> bytes) noexcept
{
    if (BuffHandler* handler = handlerOf(port))
        handler->output().appendUnchecked(bytes);
}

std::size_t outputRoom(CommPort* port) noexcept
{
    BuffHandler* handler = handlerOf(port);
    return handler != nullptr ? handler->output().size() - handler->output().fill() : 0;
}

}  // namespace kxcomio::buffered

extern "C" {

KXCOMIO_API uint16_t CommBufferByte(CommPort* pPort, uint8_t bByte)
{
    BuffHandler* handler = handlerOf(pPort);
    if (handler == nullptr)
        return COMM_ERR_INVALID_PARAMETER;
    return handler->output().bufferByte(bByte);
}

KXCOMIO_API uint16_t CommBufferString(CommPort* pPort, const void* pData, uint16_t usLength)
{
    BuffHandler* handler = handlerOf(pPort);
    if (handler == nullptr || (pData == nullptr && usLength != 0))
        return COMM_ERR_INVALID_PARAMETER;
    return handler->output().bufferString({static_cast<const std::uint8_t*>(pData), usLength});
}

KXCOMIO_API uint16_t CommFlushOutBuff(CommPort* pPort)
{
    BuffHandler* handler = handlerOf(pPort);
    if (handler == nullptr)
        return 0;
    handler->output().flush([pPort](std::span<const std::uint8_t> chunk) {
        return kxcomio::handlerport::write(*pPort, chunk);
    });
    return 0;
}

KXCOMIO_API uint16_t CommPurgeOutBuff(CommPort* pPort)
{
    BuffHandler* handler = handlerOf(pPort);
    if (handler == nullptr)
        return 0;
    if (pPort->ulKind == PORTKIND_DEVICE)
        kxcomio::handlerport::flushDeviceOutput(*pPort);
    handler->output().clear();
    return 0;
}

}  // extern "C"
