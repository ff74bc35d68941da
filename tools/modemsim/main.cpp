// kxmodemsim: a Hayes-style modem on a pty, for trying the dialler without a modem.
#include "command_line.h"
#include "modem_simulator.h"
#include "symlink_path.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

void usage(FILE* out)
{
    std::fputs("NAME\n"
               "    kxmodemsim - a Hayes-compatible modem on a pseudo-terminal\n\n"
               "SYNOPSIS\n"
               "    kxmodemsim [--link PATH] [--log FILE] [--delay MS] [--silent]\n\n"
               "DESCRIPTION\n"
               "    Creates a pty and answers AT commands on it like a modem: ATE0/ATE1 echo,\n"
               "    OK and ERROR results, ATD dials and reports nothing until ATH0 hangs up.\n"
               "    Prints the pty's path; point a program's serial device setting at it.\n\n"
               "OPTIONS\n"
               "    --link PATH   also make PATH a symbolic link to the pty; an existing symbolic\n"
               "                  link there is replaced, anything else is refused\n"
               "    --log FILE    append every byte received to FILE\n"
               "    --delay MS    wait MS milliseconds (0 to 600000) before each answer\n"
               "    --silent      accept commands but never answer\n"
               "    --help        show this text\n\n"
               "EXIT STATUS\n"
               "    0 after SIGINT or SIGTERM, 1 when the pty or the link cannot be made,\n"
               "    2 on bad options.\n",
               out);
}

} // namespace

int main(int argc, char** argv)
{
    const modemsim::CommandLine line = modemsim::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.help) {
        usage(stdout);
        return 0;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "kxmodemsim: %s (see --help)\n", line.error.c_str());
        return 2;
    }
    modemsim::ModemSimulator modem(line.options);
    if (!modem.start()) {
        std::fprintf(stderr, "kxmodemsim: %s\n", modem.errorText().c_str());
        return 1;
    }
    if (!line.linkPath.empty()) {
        const std::string error = modemsim::linkTo(modem.slavePath(), line.linkPath);
        if (!error.empty()) {
            std::fprintf(stderr, "kxmodemsim: --link: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("%s\n", modem.slavePath().c_str());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!stopRequested)
        pause();
    if (!line.linkPath.empty())
        modemsim::unlinkIfPointsTo(modem.slavePath(), line.linkPath);
    return 0;
}
