// The page layout of a printed report: a header line on every page, then three or more lines
// per call, with the rule that a call never starts where its lines would reach the page's end.
//
// Per call: "* Inbound: name number" ('-' when not marked for call-back, "Outbound:" for the
// outbound log), "  m-dd-yyyy Start: hh:mm:ss  End: hh:mm:ss", one "  text" line per line of
// the note, and an empty line. The header, in bold: "KRDX Report - m-d-yyyy h:mm" with
// "Page N" ending at the right edge, followed by an empty line.
//
// Geometry is in twips (1/1440 inch): a line is the font size in points times 20 plus 40
// twips high, and a page holds its height divided by that, less one, lines.
#pragma once

#include "core/calllog.h"

#include <QString>
#include <span>
#include <vector>

namespace telyx {

struct PrintLine {
    QString text;
    QString rightText; // printed so that it ends at the page's right edge (the page number)
    bool bold = false;
};

struct PrintPage {
    int number = 0;
    std::vector<PrintLine> lines; // from the top; empty texts are empty lines
};

int LineHeightTwips(int fontPoints);
int LinesPerPage(int pageHeightTwips, int fontPoints);

// The lines one call takes, the empty line after it included.
std::vector<PrintLine> CallLines(const CallRecord& call);

// Lays the calls out on pages. No calls give no pages.
std::vector<PrintPage> LayoutReport(std::span<const CallRecord* const> calls, int linesPerPage,
                                    const DATETIME& printedAt);

} // namespace telyx
