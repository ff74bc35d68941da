// The name book: named phone numbers (macros) kept in a text file, plus the read-only phone
// book of the FaxWorks fax program, and the two look-ups the dialer and the call entry window
// use: a name to its number, a number to its name.
//
// Macro file: one macro per line, "name number", CR LF line ends. A line that does not start
// with a letter, or holds no blank, is a comment. Names and numbers are at most 32 characters.
// Phone book: comma-separated text, fields optionally in double quotes; field 1 is the last
// name, field 5 the first name, field 6 the number.
//
// Texts are UTF-8; a line that is not valid UTF-8 is read as Latin-1. Names compare without
// regard to letter case, non-ASCII letters included.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QByteArray;
class QIODevice;

namespace telyx {

// Longest name or number a macro holds, and the longest number a look-up hands back: the
// callers' fields take 32 characters.
inline constexpr int kMacroTextMax = 32;

struct MacroEntry {
    QString szName;
    QString szNumber;

    bool operator==(const MacroEntry&) const = default;
};

struct MacroList {
    std::vector<MacroEntry> entries;
    // The Macro List dialog holds additions or deletions not yet copied back.
    bool fListChanged = false;
    // The macro file must be written at exit.
    bool fSaveNeeded = false;
};

// The program's own list: read at start, changed only by the Macro List dialog, written at exit.
MacroList& programMacroList();

// Macro file ------------------------------------------------------------------------------

// Reads a macro file's content, in file order, by the rules above.
std::vector<MacroEntry> ParseMacroText(const QByteArray& content);

// Replaces the list's entries by those of the file. An empty name or a file that cannot be
// read leaves the list empty. The flags are cleared. Returns whether the file was read.
bool LoadMacros(MacroList& list, const QString& macroFile);

// Writes the list when a file is named and fSaveNeeded is set. The file is replaced as a whole
// (temporary file beside it, flushed, renamed over it), so a failure leaves the old file as it
// was. Clears fSaveNeeded on success. Returns false only when writing was due and failed.
bool SaveMacros(MacroList& list, const QString& macroFile);

// Phone book -----------------------------------------------------------------------------

inline constexpr int kPhoneBookFields = 6;
using PhoneBookFields = std::array<QString, kPhoneBookFields>;

// Splits one line into its six fields; fields the line does not reach stay empty.
PhoneBookFields ReadPhoneBookLine(QStringView line);

struct PhoneBookEntry {
    QString displayName; // "first last", or the last name alone
    QString number;
};

PhoneBookEntry phoneBookEntryFromFields(const PhoneBookFields& fields);

// Calls visit for each entry of the device that can be dialled (a number of 1 to 32
// characters), in file order, until visit returns false.
void forEachPhoneBookEntry(QIODevice& device, const std::function<bool(const PhoneBookEntry&)>& visit);

// Look-ups ---------------------------------------------------------------------------------

// When text begins with a letter and is the name of a macro or phone-book entry (the full
// display name or the part after its first blank), replaces it by that entry's number and
// returns true. An empty phoneBookFile means no phone book.
bool ResolveName(QString& text, const MacroList& list, const QString& phoneBookFile);

// The name that belongs to number: a macro's name, else a phone-book display name.
std::optional<QString> FindNameForNumber(QStringView number, const MacroList& list, const QString& phoneBookFile);

// Text helpers shared by the readers -------------------------------------------------------

// One line of bytes as text: UTF-8 when valid, Latin-1 otherwise, so no byte is lost.
QString decodeLine(const QByteArray& bytes);

// At most max characters (code points; a surrogate pair is never split).
QString leftCharacters(const QString& text, int max);

bool startsWithLetter(QStringView text);

bool equalIgnoringCase(QStringView a, QStringView b);

} // namespace telyx
