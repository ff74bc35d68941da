#include "command_line.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using modemsim::parseCommandLine;

TEST(CommandLine, TakesEveryOption)
{
    const auto line = parseCommandLine({"--link", "/tmp/m", "--log", "l.txt", "--delay", "250", "--silent"});
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.linkPath, "/tmp/m");
    EXPECT_EQ(line.options.logPath, "l.txt");
    EXPECT_EQ(line.options.answerDelay, std::chrono::milliseconds(250));
    EXPECT_TRUE(line.options.silent);
}

TEST(CommandLine, DelayBoundsAreTaken)
{
    EXPECT_EQ(parseCommandLine({"--delay", "0"}).options.answerDelay, std::chrono::milliseconds(0));
    EXPECT_EQ(parseCommandLine({"--delay", "600000"}).options.answerDelay, std::chrono::milliseconds(600000));
}

// Each bad line is refused with a message that names the option at fault (a number once read
// with atoi: 99999999999 wrapped to about 14 days and "abc" was silently 0).
TEST(CommandLine, BadLinesNameTheOption)
{
    const struct {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"--delay", "99999999999"}, "--delay"},
        {{"--delay", "600001"}, "--delay"},
        {{"--delay", "abc"}, "--delay"},
        {{"--delay", "12abc"}, "--delay"},
        {{"--delay", "-5"}, "--delay"},
        {{"--delay", "+5"}, "--delay"},
        {{"--delay", " 5"}, "--delay"},
        {{"--delay", ""}, "--delay"},
        {{"--delay", "99999999999999999999999"}, "--delay"},
        {{"--delay"}, "--delay"},
        {{"--link"}, "--link"},
        {{"--link", ""}, "--link"},
        {{"--log"}, "--log"},
        {{"--speed", "9600"}, "--speed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto line = parseCommandLine(c.args);
        EXPECT_NE(line.error.find(c.named), std::string::npos) << line.error;
    }
}

TEST(CommandLine, HelpStopsReading)
{
    const auto line = parseCommandLine({"--help", "--bogus"});
    EXPECT_TRUE(line.help);
    EXPECT_EQ(line.error, "");
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kxmodemsim-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    // Runs the program (which must end by itself) and returns its exit status; stderr in err.
    int run(const std::string& args)
    {
        const int status =
            std::system((std::string(KXMODEMSIM_PATH) + " " + args + " >/dev/null 2>" + dir + "/err").c_str());
        std::ifstream in(dir + "/err");
        std::stringstream s;
        s << in.rdbuf();
        err = s.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string dir;
    std::string err;
};

TEST_F(ProgramTest, BadNumberExitsWithTwoAndNamesTheOption)
{
    EXPECT_EQ(run("--delay 99999999999"), 2);
    EXPECT_NE(err.find("--delay"), std::string::npos) << err;
    EXPECT_EQ(run("--delay abc"), 2);
    EXPECT_NE(err.find("--delay"), std::string::npos) << err;
}

// The program once deleted whatever was at the link path before making the link.
TEST_F(ProgramTest, LinkOverARegularFileIsRefusedAndTheFileKept)
{
    const std::string path = dir + "/precious";
    std::ofstream(path) << "keep me";
    EXPECT_EQ(run("--link " + path), 1);
    EXPECT_NE(err.find("not a symbolic link"), std::string::npos) << err;
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
}

} // namespace
