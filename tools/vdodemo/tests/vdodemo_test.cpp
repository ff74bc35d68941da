// kxvdodemo inside tmux: what the terminal shows (text and colours from capture-pane), keys,
// a resize of the window, and the terminal's mode after the program ends, also by SIGTERM.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lines of a capture; the cells of a line are UTF-8 glyphs.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);)
        out.push_back(line);
    return out;
}

// The glyphs of a line from column col on, count of them.
std::string cells(const std::string& line, size_t col, size_t count)
{
    size_t i = 0, at = 0;
    auto next = [&](size_t p) {
        ++p;
        while (p < line.size() && (uint8_t(line[p]) & 0xC0) == 0x80)
            ++p;
        return p;
    };
    while (i < col && at < line.size()) {
        at = next(at);
        ++i;
    }
    size_t end = at;
    for (size_t n = 0; n < count && end < line.size(); ++n)
        end = next(end);
    return line.substr(at, end - at);
}

class VdoDemo : public ::testing::Test {
protected:
    fs::path dir;
    std::string socket;

    void SetUp() override
    {
        if (run("command -v tmux").empty())
            GTEST_SKIP() << "tmux is not installed (scripts/install-deps.sh installs it)";
        dir = fs::temp_directory_path() /
            ("kxvdodemo-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        socket = "kxvdo-" + std::to_string(getpid());
        // An ANSI-BBS picture: a double-line box in bright white on blue, block characters.
        std::ofstream(dir / "art.ans", std::ios::binary)
            << "\x1b[2J\x1b[1;1H\x1b[1;37;44m\xc9\xcd\xcd\xcd\xbb\x1b[0m\r\n"
               "\x1b[1;37;44m\xba\x1b[0;31mHi!\x1b[1;37;44m\xba\x1b[0m\r\n"
               "\x1b[1;37;44m\xc8\xcd\xcd\xcd\xbc\x1b[0m\r\n"
               "\xdb\xdb\xb0\xb1\xb2\xdf\xdc\r\n";
    }
    void TearDown() override
    {
        if (!socket.empty())
            tmux("kill-server");
        if (!dir.empty())
            fs::remove_all(dir);
    }
    std::string tmux(const std::string& args)
    {
        return run("tmux -u -L " + socket + " -f /dev/null " + args + " 2>/dev/null");
    }
    void start(int cols, int rows)
    {
        std::string d = dir.string();
        std::string script = "stty -g > " + d + "/before; " KXVDODEMO " --emulation ansi-bbs " + d +
            "/art.ans; stty -g > " + d + "/after; echo ended > " + d + "/ended; exec cat";
        tmux("new-session -d -s s -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " \"sh -c '" + script +
             "'\"");
    }
    std::string capture(bool colours = false)
    {
        return tmux(std::string("capture-pane -p -t s") + (colours ? " -e" : ""));
    }
    // Polls until the condition holds (generous limit for a loaded machine).
    bool waitFor(const std::function<bool()>& done)
    {
        for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
            if (done())
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return done();
    }
    bool showsAt(int row, int col, const std::string& text)
    {
        return waitFor([&] {
            auto l = lines(capture());
            // text.size() bytes are at least as many glyphs as text has
            return size_t(row) < l.size() && cells(l[row], size_t(col), text.size()).rfind(text, 0) == 0;
        });
    }
    void expectModeBack()
    {
        ASSERT_TRUE(waitFor([&] { return fs::exists(dir / "ended"); }));
        EXPECT_FALSE(readFile(dir / "before").empty());
        EXPECT_EQ(readFile(dir / "before"), readFile(dir / "after"));
    }
    pid_t demoPid()
    {
        std::string shell = tmux("display-message -p -t s '#{pane_pid}'");
        std::string children = readFile("/proc/" + std::to_string(std::atoi(shell.c_str())) + "/task/" +
                                        std::to_string(std::atoi(shell.c_str())) + "/children");
        return pid_t(std::atoi(children.c_str()));
    }
};

TEST_F(VdoDemo, At80x25ShowsTheArtMovesAndRaisesAndGivesTheModeBack)
{
    start(80, 25);
    ASSERT_TRUE(showsAt(1, 2, "╔═══╗"));
    auto screen = lines(capture());
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_EQ(cells(screen[2], 2, 5), "║Hi!║");
    EXPECT_EQ(cells(screen[3], 2, 5), "╚═══╝");
    EXPECT_EQ(cells(screen[4], 2, 7), "██░▒▓▀▄");
    EXPECT_EQ(cells(screen[0], 0, 3), "░░░"); // the backdrop, shown through the primal object
    EXPECT_EQ(cells(screen[19], 51, 9), "kxvdodemo");
    // Colours: the box bright white (bold) on blue, "Hi!" red on black.
    std::string coloured = lines(capture(true))[2];
    EXPECT_NE(coloured.find("\x1b[1m"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("97m"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("44m"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("\x1b[31m\x1b[40mHi!"), std::string::npos) << coloured;

    tmux("send-keys -t s k h"); // the help window one row up, one column left
    ASSERT_TRUE(showsAt(18, 50, "kxvdodemo"));
    EXPECT_EQ(cells(lines(capture())[24], 79, 1), "░"); // the row it left: backdrop again

    tmux("send-keys -t s Tab"); // the emulation window over the help window
    ASSERT_TRUE(waitFor([&] { return capture().find("kxvdodemo") == std::string::npos; }));
    tmux("send-keys -t s Tab");
    ASSERT_TRUE(showsAt(18, 50, "kxvdodemo"));

    tmux("send-keys -t s q");
    expectModeBack();
}

TEST_F(VdoDemo, At132x43FollowsAResizeAndGivesTheModeBackOnSigterm)
{
    start(132, 43);
    ASSERT_TRUE(showsAt(1, 2, "╔═══╗"));
    auto screen = lines(capture());
    ASSERT_EQ(screen.size(), 43u);
    EXPECT_EQ(cells(screen[21], 59, 9), "kxvdodemo");
    std::string backdrop;
    for (int i = 0; i < 132; ++i)
        backdrop += "░";
    EXPECT_EQ(cells(screen[42], 0, 132), backdrop);

    tmux("resize-window -t s -x 60 -y 20");
    ASSERT_TRUE(showsAt(14, 31, "kxvdodemo"));
    EXPECT_TRUE(showsAt(1, 2, "╔═══╗")); // the stream drawn again in the new layout

    pid_t demo = demoPid();
    ASSERT_GT(demo, 0);
    ASSERT_EQ(kill(demo, SIGTERM), 0);
    expectModeBack();
}

} // namespace
