#include "core/print_layout.h"

#include <QStringList>

namespace telyx {

namespace {

// A note's lines. Line breaks may be CR LF (as the logs have them) or a bare LF (as editors
// give them); both start a new line, so no part of a note is lost on paper.
QStringList noteLines(const char* note)
{
    QString text = QString::fromUtf8(note ? note : "");
    if (text.isEmpty())
        return {};
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(u'\n');
}

std::vector<PrintLine> headerLines(int page, const DATETIME& at)
{
    const QString title = QString::asprintf("KRDX Report - %u-%u-%u %u:%02u", unsigned(at.month), unsigned(at.day),
                                            unsigned(at.year), unsigned(at.hours), unsigned(at.minutes));
    return {PrintLine{title, QStringLiteral("Page %1").arg(page), true}, PrintLine{}};
}

} // namespace

int LineHeightTwips(int fontPoints) { return fontPoints * 20 + 40; }

int LinesPerPage(int pageHeightTwips, int fontPoints) { return pageHeightTwips / LineHeightTwips(fontPoints) - 1; }

std::vector<PrintLine> CallLines(const CallRecord& call)
{
    std::vector<PrintLine> lines;
    lines.push_back({QStringLiteral("%1 %2 %3 %4")
                         .arg(call.fNoCallback ? QChar(u'-') : QChar(u'*'))
                         .arg(call.iLog == kOutboundLog ? QStringLiteral("Outbound:") : QStringLiteral("Inbound:"))
                         .arg(QString::fromUtf8(call.pszName ? call.pszName : ""))
                         .arg(QString::fromUtf8(call.pszNumber ? call.pszNumber : ""))});
    lines.push_back({QString::asprintf("  %2u-%02u-%4u Start: %02u:%02u:%02u  End: %02u:%02u:%02u",
                                       unsigned(call.date.month), unsigned(call.date.day), unsigned(call.date.year),
                                       unsigned(call.timeStart.hours), unsigned(call.timeStart.minutes),
                                       unsigned(call.timeStart.seconds), unsigned(call.timeEnd.hours),
                                       unsigned(call.timeEnd.minutes), unsigned(call.timeEnd.seconds))});
    for (const QString& line : noteLines(call.pszNote))
        lines.push_back({QStringLiteral("  ") + line});
    lines.push_back({});
    return lines;
}

std::vector<PrintPage> LayoutReport(std::span<const CallRecord* const> calls, int linesPerPage,
                                    const DATETIME& printedAt)
{
    std::vector<PrintPage> pages;
    int used = 0; // lines used on the current page; 0 until its header is printed
    auto startPage = [&] {
        const int number = int(pages.size()) + 1;
        pages.push_back(PrintPage{number, headerLines(number, printedAt)});
        used = int(pages.back().lines.size());
    };
    for (const CallRecord* call : calls) {
        const std::vector<PrintLine> lines = CallLines(*call);
        const int needed = int(lines.size()) - 1; // the empty line after the call is not counted
        // The first call on a page never ends it, however tall: that would leave the page empty.
        if (used > 0 && needed + used >= linesPerPage)
            used = 0;
        if (used == 0)
            startPage();
        for (const PrintLine& line : lines) {
            if (used >= linesPerPage) {
                // The empty line after a call is dropped at the foot of a page; the rest of a
                // call taller than a page goes on over the next page instead of off the bottom.
                if (&line == &lines.back())
                    break;
                startPage();
            }
            pages.back().lines.push_back(line);
            ++used;
        }
    }
    return pages;
}

} // namespace telyx
