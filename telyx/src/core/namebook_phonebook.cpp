// The FaxWorks phone book, read as comma-separated text: splitting a line into its six fields
// and walking the entries of a file.
#include "core/namebook.h"

#include <QIODevice>

namespace telyx {

namespace {

// A field in double quotes runs to the closing quote (commas inside belong to it); a comma
// right after the closing quote is skipped. Returns the field and moves pos past it.
QString readQuotedField(QStringView line, qsizetype& pos)
{
    const qsizetype start = pos + 1;
    qsizetype close = line.indexOf(QLatin1Char('"'), start);
    if (close < 0)
        close = line.size();
    pos = close + 1;
    if (pos < line.size() && line.at(pos) == QLatin1Char(','))
        ++pos;
    return line.mid(start, close - start).toString();
}

// Any other field runs to the next comma, which is skipped.
QString readPlainField(QStringView line, qsizetype& pos)
{
    const qsizetype start = pos;
    qsizetype comma = line.indexOf(QLatin1Char(','), start);
    if (comma < 0)
        comma = line.size();
    pos = comma + 1;
    return line.mid(start, comma - start).toString();
}

} // namespace

PhoneBookFields ReadPhoneBookLine(QStringView line)
{
    PhoneBookFields fields;
    qsizetype pos = 0;
    for (QString& field : fields) {
        if (pos >= line.size())
            break;
        field = line.at(pos) == QLatin1Char('"') ? readQuotedField(line, pos) : readPlainField(line, pos);
    }
    return fields;
}

PhoneBookEntry phoneBookEntryFromFields(const PhoneBookFields& fields)
{
    const QString& lastName = fields[0];
    const QString& firstName = fields[4];
    return PhoneBookEntry{firstName.isEmpty() ? lastName : firstName + QLatin1Char(' ') + lastName, fields[5]};
}

void forEachPhoneBookEntry(QIODevice& device, const std::function<bool(const PhoneBookEntry&)>& visit)
{
    while (!device.atEnd()) {
        QByteArray bytes = device.readLine();
        if (bytes.isEmpty())
            break;
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (bytes.isEmpty())
            continue;
        const PhoneBookEntry entry = phoneBookEntryFromFields(ReadPhoneBookLine(decodeLine(bytes)));
        // A number that does not fit the callers' 32-character fields cannot be dialled.
        if (entry.number.isEmpty() || entry.number.toUcs4().size() > kMacroTextMax)
            continue;
        if (!visit(entry))
            return;
    }
}

} // namespace telyx
