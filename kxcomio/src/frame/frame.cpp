// Version and error-word calls of the library frame.
#include "frame/errors.h"
#include "kxcomio/frame.h"

#include <atomic>

namespace kxcomio {
namespace {

// Shared by every thread of the process, the last writer wins; atomic only so that a
// buffered handler thread clearing it never makes a torn or undefined access.
std::atomic<uint16_t> gLibraryError{0};

constexpr uint16_t kVersion = 0x0100;

} // namespace

uint16_t libraryError() { return gLibraryError.load(std::memory_order_relaxed); }

void setLibraryError(uint16_t code) { gLibraryError.store(code, std::memory_order_relaxed); }

} // namespace kxcomio

extern "C" {

KXCOMIO_API uint16_t Serlyn2Version(void) { return kxcomio::kVersion; }

KXCOMIO_API uint16_t Comm_Err(CommPort* pPort)
{
    if (pPort)
        return static_cast<uint16_t>(pPort->usError);
    return kxcomio::libraryError();
}

KXCOMIO_API uint16_t Comm_ClearErr(CommPort* pPort)
{
    if (pPort)
        pPort->usError = 0;
    kxcomio::setLibraryError(0);
    return 0;
}

} // extern "C"
