#include "core/clock.h"
#include "core/print_layout.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace telyx;

namespace {

struct Calls {
    std::vector<std::unique_ptr<CallRecord>> owned;
    std::vector<const CallRecord*> order;
    ~Calls()
    {
        for (auto& r : owned)
            ReleaseCallRecordTexts(*r);
    }
    void add(const char* name, const char* note, bool callback = false, uint32_t log = kInboundLog)
    {
        auto r = std::make_unique<CallRecord>();
        r->date = CDATE{2, 1, 1997};
        r->timeStart = CTIME{8, 0, 5, 0};
        r->timeEnd = CTIME{8, 10, 0, 0};
        r->iLog = log;
        SetCallRecordTexts(*r, "555-1234", name, note);
        SetCallRecordCallback(*r, callback);
        order.push_back(r.get());
        owned.push_back(std::move(r));
    }
};

std::vector<std::string> texts(const PrintPage& page)
{
    std::vector<std::string> out;
    for (const PrintLine& l : page.lines)
        out.push_back(l.text.toStdString() + (l.rightText.isEmpty() ? "" : " | " + l.rightText.toStdString()));
    return out;
}

const DATETIME kPrinted = MakeDateTime(1997, 1, 5, 14, 7, 0);

TEST(PrintLayout, GeometryFromFontSize)
{
    EXPECT_EQ(LineHeightTwips(10), 240);
    EXPECT_EQ(LinesPerPage(15840, 10), 65); // 11 inches at 10 points
}

TEST(PrintLayout, HeaderAndTheThreeKindsOfCallLines)
{
    Calls calls;
    calls.add("Anna", "first\r\nsecond", true);
    calls.add("Bob", "", false, kOutboundLog);
    const auto pages = LayoutReport(calls.order, 60, kPrinted);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(texts(pages[0]),
              (std::vector<std::string>{
                  "KRDX Report - 1-5-1997 14:07 | Page 1",
                  "",
                  "* Inbound: Anna 555-1234",
                  "   1-02-1997 Start: 08:00:05  End: 08:10:00",
                  "  first",
                  "  second",
                  "",
                  "- Outbound: Bob 555-1234",
                  "   1-02-1997 Start: 08:00:05  End: 08:10:00",
                  "",
              }));
    EXPECT_TRUE(pages[0].lines[0].bold);
    EXPECT_FALSE(pages[0].lines[2].bold);
}

TEST(PrintLayout, ACallNeedingSixLinesWithFiveLeftStartsTheNextPage)
{
    for (int linesPerPage : {19, 20}) {
        SCOPED_TRACE(linesPerPage);
        Calls calls;
        for (int i = 0; i < 4; ++i)
            calls.add("Short", ""); // 3 lines each: after the header, 14 lines are used
        calls.add("Long", "one\r\ntwo\r\nthree");
        const auto pages = LayoutReport(calls.order, linesPerPage, kPrinted);
        if (linesPerPage == 19) {
            ASSERT_EQ(pages.size(), 2u);
            EXPECT_EQ(texts(pages[1])[0], "KRDX Report - 1-5-1997 14:07 | Page 2");
            EXPECT_EQ(texts(pages[1])[2], "- Inbound: Long 555-1234");
        } else {
            EXPECT_EQ(pages.size(), 1u);
        }
    }
}

TEST(PrintLayout, NoCallsNoPagesAndAHugeNoteNeverLeavesAnEmptyPage)
{
    EXPECT_TRUE(LayoutReport({}, 60, kPrinted).empty());

    Calls calls;
    std::string note;
    for (int i = 0; i < 30; ++i)
        note += (i ? "\n" : "") + ("line " + std::to_string(i)); // bare line feeds break lines too
    calls.add("Talkative", note.c_str());
    const auto pages = LayoutReport(calls.order, 20, kPrinted);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(texts(pages[0])[2], "- Inbound: Talkative 555-1234");
    EXPECT_EQ(pages[0].lines.size(), 20u);
    const auto last = texts(pages[1]);
    EXPECT_EQ(last[last.size() - 2], "  line 29");
}

} // namespace
