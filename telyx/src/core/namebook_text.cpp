// Text helpers of the name book: decoding a line read from a file, cutting to a number of
// characters, the letter test and case-insensitive comparison.
#include "core/namebook.h"

#include <QByteArray>
#include <QStringDecoder>

namespace telyx {

QString decodeLine(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QString leftCharacters(const QString& text, int max)
{
    int units = 0;
    for (int count = 0; units < text.size() && count < max; ++count)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate())
            ? 2
            : 1;
    return text.left(units);
}

bool startsWithLetter(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        return QChar::isLetter(QChar::surrogateToUcs4(first, text.at(1)));
    return first.isLetter();
}

bool equalIgnoringCase(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace telyx
