// Handle 0 on a real terminal (the slave side of a pty): the bytes it sends, the characters
// and colours they show, raw mode while attached and the terminal's mode given back on every
// way out, signals included.
#include "kxwinutl/vdo.h"
#include "vio/presentation_space.h"
#include "vio/terminal_screen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char kSentinel[] = "\x01<end>\x02";

struct Pty {
    int master = -1, slave = -1;
    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        winsize ws{};
        ws.ws_row = 6;
        ws.ws_col = 20;
        ioctl(slave, TIOCSWINSZ, &ws);
    }
    ~Pty()
    {
        close(slave);
        close(master);
    }
    // Everything the screen sent since the last call: a sentinel written behind it on the
    // slave marks its end, as the pty keeps the order of the bytes.
    std::string drain() const
    {
        EXPECT_EQ(write(slave, kSentinel, sizeof kSentinel - 1), ssize_t(sizeof kSentinel - 1));
        std::string got;
        char buf[4096];
        while (got.find(kSentinel) == std::string::npos) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 30000) <= 0)
                break;
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, size_t(n));
        }
        size_t at = got.find(kSentinel);
        EXPECT_NE(at, std::string::npos);
        return got.substr(0, at);
    }
};

std::string mode(int fd)
{
    termios t{};
    tcgetattr(fd, &t);
    return std::string(reinterpret_cast<const char*>(&t), sizeof t);
}

class TerminalScreen : public ::testing::Test {
protected:
    Pty pty;
    void TearDown() override
    {
        VdoTerminate();
        kxwinutl::vio::useMemoryScreen(25, 80);
    }
    void attach()
    {
        ASSERT_TRUE(kxwinutl::vio::attachTerminal(pty.slave));
        pty.drain();
    }
};

TEST_F(TerminalScreen, TakesTheTerminalsSizeAndRawModeAndGivesThemBack)
{
    std::string before = mode(pty.slave);
    attach();
    VIOMODEINFO m{};
    m.cb = sizeof m;
    ASSERT_EQ(VioGetMode(&m, 0), 0);
    EXPECT_EQ(m.row, 6);
    EXPECT_EQ(m.col, 20);
    termios raw{};
    tcgetattr(pty.slave, &raw);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);

    winsize ws{};
    ws.ws_row = 8;
    ws.ws_col = 30;
    ioctl(pty.slave, TIOCSWINSZ, &ws);
    raise(SIGWINCH); // the kernel sends it only to the terminal's foreground group
    ASSERT_EQ(VioGetMode(&m, 0), 0);
    EXPECT_EQ(m.row, 8);
    EXPECT_EQ(m.col, 30);
    EXPECT_NE(pty.drain().find("\x1b[2J"), std::string::npos); // repainted from clear

    kxwinutl::vio::detachTerminal();
    EXPECT_EQ(pty.drain(), "\x1b[0m\x1b[?25h\x1b[?1049l");
    EXPECT_EQ(mode(pty.slave), before);
}

TEST_F(TerminalScreen, UnchangedRefreshSendsNothingAndOneCellOneMove)
{
    attach();
    ASSERT_NE(VdoInitialize(0), nullptr);
    uint16_t w = VdoCreateWindow(3, 10, 1, 2, 1);
    VdoWindowWrtCharStr(w, "hello", 0, 0);
    VdoRefreshScreen();
    std::string first = pty.drain();
    EXPECT_NE(first.find("hello"), std::string::npos);

    VdoRefreshScreen();
    EXPECT_EQ(pty.drain(), "");
    VdoShowWindow(w, 1); // every cell of the window marked: the terminal shows them already
    EXPECT_EQ(pty.drain(), "");
    uint8_t cells[40];
    uint16_t cb = sizeof cells;
    VioReadCellStr(cells, &cb, 0, 0, 0);
    VioWrtCellStr(cells, cb, 0, 0, 0);
    EXPECT_EQ(pty.drain(), "");

    VIOCURSORINFO hidden{0, 0, 1, 0xFFFF};
    VdoWindowSetCursorType(w, &hidden);
    VdoRefreshScreen();
    EXPECT_EQ(pty.drain(), "\x1b[?25l");
    VdoWindowWrtCharStr(w, "J", 2, 7);
    VdoRefreshScreen();
    EXPECT_EQ(pty.drain(), "\x1b[4;10HJ");

    // With the cursor shown just behind the changed cell, no move back is needed either.
    VIOCURSORINFO shown{0, 15, 1, 0};
    VdoWindowSetCursorType(w, &shown);
    VdoWindowSetCursorPos(w, 2, 9);
    VdoRefreshScreen();
    pty.drain();
    VdoWindowWrtCharStr(w, "K", 2, 8);
    VdoRefreshScreen();
    EXPECT_EQ(pty.drain(), "\x1b[4;11HK");
}

TEST_F(TerminalScreen, AScrolledWindowGoesOutAsLineFeeds)
{
    attach();
    ASSERT_NE(VdoInitialize(0), nullptr);
    uint16_t w = VdoCreateWindow(6, 20, 0, 0, 1);
    VIOCURSORINFO hidden{0, 0, 1, 0xFFFF};
    VdoWindowSetCursorType(w, &hidden);
    for (uint32_t row = 0; row < 6; ++row)
        VdoWindowWrtCharStr(w, ("line " + std::to_string(row)).c_str(), row, 0);
    VdoRefreshScreen();
    pty.drain();
    VdoScrollWindowUp(w, nullptr, 1);
    VdoRefreshScreen();
    EXPECT_EQ(pty.drain(), "\x1b[6;1H\n");
    VdoScrollWindowUp(w, nullptr, 2);
    VdoWindowWrtCharStr(w, "new", 5, 0);
    VdoRefreshScreen();
    EXPECT_EQ(pty.drain(), "\n\nnew");
    // A row's blank tail goes out as one erase from its first changed cell.
    VdoWindowWrtCharStr(w, "      ", 2, 0); // "line 5" wiped
    VdoWindowWrtCharStr(w, " ", 1, 5);      // "line 4" loses its digit
    VdoRefreshScreen();
    EXPECT_EQ(pty.drain(), "\x1b[2;6H\x1b[K\x1b[3;1H\x1b[K");
}

TEST_F(TerminalScreen, ColoursFromThePcAttributeAndCodePage437AsUnicode)
{
    attach();
    VIOCURSORINFO hidden{0, 0, 1, 0xFFFF};
    VioSetCurType(&hidden, 0);
    pty.drain();
    struct Case {
        uint8_t ch, attr;
        std::string bytes;
    };
    const Case cases[] = {
        {0xC9, 0x1F, "\x1b[0;1;97;44m\xe2\x95\x94"},   // ╔ bright white on blue
        {0xCD, 0x1F, "\xe2\x95\x90"},                  // ═ same colours: no SGR
        {0xDB, 0x04, "\x1b[0;31;40m\xe2\x96\x88"},     // █ red (PC 4) on black
        {0xB0, 0x9E, "\x1b[0;1;5;93;44m\xe2\x96\x91"}, // ░ yellow on blue, blinking
        {'a', 0x07, "\x1b[0ma"},                       // the terminal's own colours
        {0x00, 0x07, " "},                             // code 0 shows as a blank
        {0x01, 0x07, "\xe2\x98\xba"},                  // ☺
        {'x', 0x1E, "\x1b[0;1;93;44mx"},               // yellow on blue
        {'y', 0x1B, "\x1b[96my"},                      // only the foreground changes
        {'z', 0x2B, "\x1b[42mz"},                      // only the background
        {'w', 0x24, "\x1b[0;31;42mw"},                 // bold ends: everything again
    };
    uint16_t col = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.ch));
        const uint8_t cell[2] = {c.ch, c.attr};
        VioWrtNCell(cell, 1, 2, col, 0);
        std::string expected = col == 0 ? "\x1b[3;1H" + c.bytes : c.bytes;
        EXPECT_EQ(pty.drain(), expected);
        ++col;
    }
}

// The terminal's mode comes back however the program ends.
TEST_F(TerminalScreen, ModeRestoredOnEveryWayOut)
{
    std::string before = mode(pty.slave);
    const int ways[] = {SIGINT, SIGTERM, SIGHUP, SIGABRT, 0 /* exit() */};
    for (int sig : ways) {
        SCOPED_TRACE(sig);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            kxwinutl::vio::attachTerminal(pty.slave);
            if (sig)
                raise(sig);
            std::exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (sig) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), sig);
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 3);
        }
        EXPECT_EQ(mode(pty.slave), before);
        std::string sent = pty.drain();
        EXPECT_NE(sent.find("\x1b[?1049l"), std::string::npos);
    }
}

} // namespace
