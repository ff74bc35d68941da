// QFileSystem: the file-system name of a drive and whether it is FAT.
#include <algorithm>
#include <cstring>
#include <functional>

#include "check/file_system.h"
#include "kxcomio/crc.h"
#include "kxcomio/frame.h"
#include "memory/xalloc.h"

namespace {

constexpr uint16_t kWorkBlockSize = 1024;

} // namespace

namespace kxcomio {

uint16_t fileSystemQuery(const std::function<FileSystemName()>& lookup, uint16_t* pcbName, char* pszName,
                         uint32_t* pfFat)
{
    if (!pfFat)
        return COMM_ERR_INVALID_PARAMETER;
    *pfFat = 0;
    uint16_t capacity = 0;
    char* buffer = nullptr;
    if (pcbName) {
        capacity = *pcbName;
        *pcbName = 0;
        if (capacity != 0 && !pszName)
            return COMM_ERR_INVALID_PARAMETER;
        buffer = pszName;
        if (buffer && capacity != 0)
            buffer[0] = '\0';
    }

    // The answer is assembled in a work block as the old drive query did, so that a name of
    // any length is measured before it is copied.
    auto* work = static_cast<char*>(memory::allocate(kWorkBlockSize));
    if (!work)
        return COMM_ERR_NO_MEMORY;
    const FileSystemName fs = lookup();
    uint16_t status = static_cast<uint16_t>(fs.error);
    if (status == 0) {
        const size_t n = std::min<size_t>(fs.name.size(), kWorkBlockSize - 1) + 1;
        std::memcpy(work, fs.name.c_str(), n - 1);
        work[n - 1] = '\0';
        if (buffer && n <= capacity) {
            *pcbName = static_cast<uint16_t>(n);
            std::memcpy(buffer, work, n);
        } else if (!buffer && pcbName) {
            *pcbName = static_cast<uint16_t>(n);
        }
        if (n == 4 && std::memcmp(work, "FAT", 3) == 0)
            *pfFat = 1;
    }
    memory::release(work);
    return status;
}

} // namespace kxcomio

extern "C" KXCOMIO_API uint16_t QFileSystem(uint16_t usDrive, uint16_t* pcbName, char* pszName, uint32_t* pfFat)
{
    return kxcomio::fileSystemQuery([usDrive] { return kxcomio::fileSystemOfDrive(usDrive); }, pcbName, pszName, pfFat);
}
