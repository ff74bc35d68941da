// kxfer's --exists answers: resume-unchecked is a ZModem answer like resume, and reaches the
// library as its own file-exists answer.
#include "options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

kxfer::ParseResult parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "kxfer");
    return kxfer::parseOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()));
}

TEST(KxferExistsOption, ResumeUncheckedIsAZModemAnswer)
{
    kxfer::ParseResult r = parse({"receive", "-l", "p", "--exists", "resume-unchecked"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.exists, kxfer::ExistsAnswer::ResumeUnchecked);

    r = parse({"receive", "-l", "p", "-p", "ymodem", "-e", "resume-unchecked"});
    EXPECT_FALSE(r.ok) << "only ZModem resumes";
    r = parse({"receive", "-l", "p", "-e", "resume-later"});
    EXPECT_FALSE(r.ok);
}

} // namespace
