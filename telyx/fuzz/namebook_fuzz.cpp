// Feeds arbitrary bytes to the two readers of the name book: the macro file and the FaxWorks
// phone book (each line split into its fields and turned into an entry).
#include "core/namebook.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    for (const telyx::MacroEntry& entry : telyx::ParseMacroText(bytes)) {
        if (entry.szName.isEmpty() || entry.szName.toUcs4().size() > telyx::kMacroTextMax ||
            entry.szNumber.toUcs4().size() > telyx::kMacroTextMax)
            __builtin_trap();
    }

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    telyx::forEachPhoneBookEntry(buffer, [](const telyx::PhoneBookEntry& entry) {
        if (entry.number.isEmpty() || entry.number.toUcs4().size() > telyx::kMacroTextMax)
            __builtin_trap();
        return true;
    });
    return 0;
}
