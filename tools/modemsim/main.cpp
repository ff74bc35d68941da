// kxmodemsim: a Hayes-style modem on a pty, for trying the dialler without a modem.
#include "modem_simulator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

void usage(FILE* out)
{
    std::fputs(
        "NAME\n"
        "    kxmodemsim - a Hayes-compatible modem on a pseudo-terminal\n\n"
        "SYNOPSIS\n"
        "    kxmodemsim [--link PATH] [--log FILE] [--delay MS] [--silent]\n\n"
        "DESCRIPTION\n"
        "    Creates a pty and answers AT commands on it like a modem: ATE0/ATE1 echo,\n"
        "    OK and ERROR results, ATD dials and reports nothing until ATH0 hangs up.\n"
        "    Prints the pty's path; point a program's serial device setting at it.\n\n"
        "OPTIONS\n"
        "    --link PATH   also make PATH a symbolic link to the pty\n"
        "    --log FILE    append every byte received to FILE\n"
        "    --delay MS    wait MS milliseconds before each answer\n"
        "    --silent      accept commands but never answer\n"
        "    --help        show this text\n\n"
        "EXIT STATUS\n"
        "    0 after SIGINT or SIGTERM, 1 when the pty cannot be made, 2 on bad options.\n",
        out);
}

}

int main(int argc, char** argv)
{
    modemsim::Options options;
    std::string link;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage(stderr);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help") {
            usage(stdout);
            return 0;
        } else if (a == "--link") {
            link = value();
        } else if (a == "--log") {
            options.logPath = value();
        } else if (a == "--delay") {
            options.answerDelay = std::chrono::milliseconds(std::atoi(value().c_str()));
        } else if (a == "--silent") {
            options.silent = true;
        } else {
            usage(stderr);
            return 2;
        }
    }
    modemsim::ModemSimulator modem(options);
    if (!modem.start()) {
        std::fprintf(stderr, "kxmodemsim: %s\n", modem.errorText().c_str());
        return 1;
    }
    if (!link.empty()) {
        unlink(link.c_str());
        if (symlink(modem.slavePath().c_str(), link.c_str()) != 0)
            std::perror("kxmodemsim: link");
    }
    std::printf("%s\n", modem.slavePath().c_str());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!stopRequested)
        pause();
    if (!link.empty())
        unlink(link.c_str());
    return 0;
}
