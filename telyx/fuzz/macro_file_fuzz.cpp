// The macro file and the phone book as the caller reads them from disk: any content, in an
// in-memory file. Loading never fails badly and keeps every text within its limit; the same
// bytes read as a phone book serve a look-up by name and by number without fault.
#include "core/namebook.h"

#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

QString memoryFile(const uint8_t* data, size_t size, int& fd)
{
    fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    for (size_t done = 0; fd >= 0 && done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return QString::fromLatin1("/proc/self/fd/%1").arg(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fd = -1;
    const QString path = memoryFile(data, size, fd);
    if (fd < 0)
        return 0;
    telyx::MacroList list;
    telyx::LoadMacros(list, path);
    for (const telyx::MacroEntry& entry : list.entries) {
        if (entry.szName.isEmpty() || entry.szName.toUcs4().size() > telyx::kMacroTextMax ||
            entry.szNumber.toUcs4().size() > telyx::kMacroTextMax)
            std::abort();
    }
    // The same bytes as a phone book: look up the first macro's name and number in it.
    if (!list.entries.empty()) {
        QString text = list.entries.front().szName;
        telyx::ResolveName(text, telyx::MacroList{}, path);
        telyx::FindNameForNumber(list.entries.front().szNumber, telyx::MacroList{}, path);
    }
    ::close(fd);
    return 0;
}
