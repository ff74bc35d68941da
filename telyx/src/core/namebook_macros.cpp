// The macro file: reading it into the program's list at start, writing it back at exit.
#include "core/namebook.h"

#include "core/atomic_file.h"

#include <QFile>

namespace telyx {

MacroList& programMacroList()
{
    static MacroList list;
    return list;
}

namespace {

QByteArray withoutLineEnd(QByteArray line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// A line that does not begin with a letter or holds no blank is a comment.
std::optional<MacroEntry> macroFromLine(const QString& line)
{
    if (!startsWithLetter(line))
        return std::nullopt;
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return std::nullopt;
    qsizetype numberStart = blank + 1;
    while (numberStart < line.size() && line.at(numberStart) == QLatin1Char(' '))
        ++numberStart;
    return MacroEntry{leftCharacters(line.left(blank), kMacroTextMax),
                      leftCharacters(line.mid(numberStart), kMacroTextMax)};
}

} // namespace

std::vector<MacroEntry> ParseMacroText(const QByteArray& content)
{
    std::vector<MacroEntry> entries;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        const QString line = decodeLine(withoutLineEnd(content.mid(start, end - start)));
        if (auto entry = macroFromLine(line))
            entries.push_back(*std::move(entry));
        start = end + 1;
    }
    return entries;
}

bool LoadMacros(MacroList& list, const QString& macroFile)
{
    list = MacroList{};
    if (macroFile.isEmpty())
        return false;
    QFile file(macroFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    list.entries = ParseMacroText(file.readAll());
    return true;
}

bool SaveMacros(MacroList& list, const QString& macroFile)
{
    if (macroFile.isEmpty() || !list.fSaveNeeded)
        return true;
    QByteArray content;
    for (const MacroEntry& entry : list.entries)
        content += entry.szName.toUtf8() + ' ' + entry.szNumber.toUtf8() + "\r\n";
    AtomicReplacement file(QFile::encodeName(macroFile).toStdString());
    if (!file.isOpen() || !file.write(std::string_view(content.constData(), content.size())) || !file.commit())
        return false;
    list.fSaveNeeded = false;
    return true;
}

} // namespace telyx
