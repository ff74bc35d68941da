// kxvdodemo: two overlapping text windows on the terminal, one running an emulation fed from
// a file or standard input.
//   kxvdodemo [--emulation tty|ansi-bbs|ansi-ext|vt100|ibm3101|avatar] [FILE|-]
// Keys: Tab raises the other window, h j k l or the arrows move the top one, q quits.
#include "demo.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

int emulationNumber(const std::string& name)
{
    const char* const names[] = {"tty", "ansi-bbs", "ansi-ext", "vt100", "ibm3101", "avatar"};
    for (int i = 0; i < 6; ++i)
        if (name == names[i])
            return i;
    return -1;
}

bool readStream(const std::string& path, std::string& out)
{
    if (path == "-") {
        out.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Keys come from the terminal itself, so that standard input may carry the stream.
int keyboard()
{
    if (isatty(STDIN_FILENO))
        return STDIN_FILENO;
    return open("/dev/tty", O_RDONLY | O_NOCTTY);
}

// Splits what one read brought into keys (an escape, '[' and a final byte are one key).
bool handleKeys(vdodemo::Demo& demo, const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        size_t length = 1;
        if (bytes[i] == '\x1b' && i + 2 < bytes.size() && bytes[i + 1] == '[')
            length = 3;
        if (!demo.key(bytes.substr(i, length)))
            return false;
        i += length;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int emulation = 1;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--emulation" && i + 1 < argc) {
            emulation = emulationNumber(argv[++i]);
            if (emulation < 0) {
                std::fprintf(stderr, "kxvdodemo: unknown emulation %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--help") {
            std::puts("usage: kxvdodemo [--emulation tty|ansi-bbs|ansi-ext|vt100|ibm3101|avatar] "
                      "[FILE|-]");
            return 0;
        } else {
            path = arg;
        }
    }
    std::string stream;
    if (path.empty() && !isatty(STDIN_FILENO))
        path = "-";
    if (!path.empty() && !readStream(path, stream)) {
        std::fprintf(stderr, "kxvdodemo: cannot read %s\n", path.c_str());
        return 1;
    }
    int keys = keyboard();
    vdodemo::Demo demo(int16_t(emulation), stream);
    demo.build();
    for (;;) {
        pollfd p{keys, POLLIN, 0};
        int ready = poll(&p, 1, 200);
        demo.followScreenSize();
        if (ready <= 0)
            continue;
        char buf[64];
        ssize_t n = read(keys, buf, sizeof buf);
        if (n <= 0 || !handleKeys(demo, std::string(buf, size_t(n))))
            break;
    }
    return 0;
}
