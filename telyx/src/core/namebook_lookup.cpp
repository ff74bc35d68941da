// The two look-ups of the name book: name to number (dialling a name) and number to name
// (filling in who was called). The macro list is searched first, then the phone book.
#include "core/namebook.h"

#include <QFile>

namespace telyx {

namespace {

// The phone book is never held open: each look-up opens, reads and closes it.
void walkPhoneBook(const QString& phoneBookFile, const std::function<bool(const PhoneBookEntry&)>& visit)
{
    if (phoneBookFile.isEmpty())
        return;
    QFile file(phoneBookFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    forEachPhoneBookEntry(file, visit);
}

// The whole display name ("John Smith") or the part after its first blank ("Smith").
bool matchesDisplayName(QStringView text, QStringView displayName)
{
    if (equalIgnoringCase(text, displayName))
        return true;
    const qsizetype blank = displayName.indexOf(QLatin1Char(' '));
    return blank >= 0 && equalIgnoringCase(text, displayName.mid(blank + 1));
}

} // namespace

bool ResolveName(QString& text, const MacroList& list, const QString& phoneBookFile)
{
    if (!startsWithLetter(text))
        return false;
    for (const MacroEntry& entry : list.entries) {
        if (equalIgnoringCase(text, entry.szName)) {
            text = entry.szNumber;
            return true;
        }
    }
    bool found = false;
    walkPhoneBook(phoneBookFile, [&](const PhoneBookEntry& entry) {
        if (!matchesDisplayName(text, entry.displayName))
            return true;
        text = entry.number;
        found = true;
        return false;
    });
    return found;
}

std::optional<QString> FindNameForNumber(QStringView number, const MacroList& list, const QString& phoneBookFile)
{
    if (number.isEmpty())
        return std::nullopt;
    for (const MacroEntry& entry : list.entries)
        if (equalIgnoringCase(number, entry.szNumber))
            return entry.szName;
    std::optional<QString> name;
    walkPhoneBook(phoneBookFile, [&](const PhoneBookEntry& entry) {
        if (!equalIgnoringCase(number, entry.number))
            return true;
        name = entry.displayName;
        return false;
    });
    return name;
}

} // namespace telyx
