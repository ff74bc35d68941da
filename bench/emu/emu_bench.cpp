// Throughput of the emulation engine against libvterm. Three streams of about 100 MB each
// (KX_BENCH_MB changes the size, KX_BENCH_ONLY=p|d|V picks one) are generated here and fed,
// in one run, to our VT100 and ANSI-BBS emulations on an 80 x 25 presentation space in memory
// (4 KB per EmuPutString, and VT100 also one EmuPutChar per byte) and to libvterm on an
// 80 x 25 screen (4 KB per write, as it needs). Prints MB/s and the ratios to libvterm.
#include "kxwinutl/emu.h"

#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;

std::string number(int n) { return std::to_string(n); }

// Lines of printable text of varying length, each ended by CR LF.
std::string plainText(size_t size)
{
    std::mt19937 rng(1);
    std::string s;
    s.reserve(size + 100);
    while (s.size() < size) {
        int len = 20 + int(rng() % 60);
        for (int i = 0; i < len; ++i)
            s += char(' ' + rng() % 95);
        s += "\r\n";
    }
    return s;
}

// Colour changes at every few characters, cursor positioning, line erase and the odd clear.
std::string denseAnsi(size_t size)
{
    std::mt19937 rng(2);
    std::string s;
    s.reserve(size + 100);
    while (s.size() < size) {
        switch (rng() % 10) {
        case 0: s += "\x1b[" + number(1 + int(rng() % kRows)) + ";" + number(1 + int(rng() % kCols)) + "H"; break;
        case 1: s += "\x1b[K"; break;
        case 2:
            if (rng() % 50 == 0)
                s += "\x1b[2J";
            break;
        default:
            s += "\x1b[" + std::string(rng() % 2 ? "1;" : "0;") + number(30 + int(rng() % 8)) + ";" +
                number(40 + int(rng() % 8)) + "m";
            for (int i = int(rng() % 8); i >= 0; --i)
                s += char('A' + rng() % 26);
            break;
        }
    }
    return s;
}

// A full-screen application: a status line and a frame drawn with the line-drawing set, a
// scrolling region in which text scrolls, reverse index, insert and delete of lines.
std::string vt100FullScreen(size_t size)
{
    std::mt19937 rng(3);
    std::string s;
    s.reserve(size + 200);
    while (s.size() < size) {
        s += "\x1b[H\x1b[7m status " + number(int(rng() % 100000)) + "\x1b[K\x1b[0m";
        s += "\x1b[2;1H\x1b(0l" + std::string(kCols - 2, 'q') + "k\x1b(B";
        s += "\x1b[25;1H\x1b(0m" + std::string(kCols - 2, 'q') + "j\x1b(B";
        s += "\x1b[3;24r\x1b[24;1H";
        for (int line = 0; line < 40 && s.size() < size; ++line) {
            int len = 10 + int(rng() % 68);
            s += "\x1b(0x\x1b(B";
            for (int i = 0; i < len; ++i)
                s += char('a' + rng() % 26);
            s += "\x1b[K\r\n";
            if (rng() % 8 == 0)
                s += "\x1b[3;1H\x1bM\x1b[24;1H";
            if (rng() % 8 == 0)
                s += "\x1b[10;1H\x1b[2L\x1b[15;1H\x1b[M\x1b[24;1H";
            if (rng() % 16 == 0)
                s += "\x1b[12;5H\x1b[1J\x1b[24;1H";
        }
        s += "\x1b[r";
    }
    return s;
}

double secondsFor(const std::function<void()>& run)
{
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our emulation, fed by EmuPutString in pieces of 4 KB (as received from a port) or, with
// perByte, by one EmuPutChar per byte.
double ours(const std::string& stream, int16_t emulation, bool perByte = false)
{
    HVPS ps = 0;
    VioCreatePS(&ps, kRows, kCols, 0, 1, 0);
    EmulationState* emu = EmuInitEmulation(0, 0, kRows, kCols, emulation, nullptr, nullptr, ps);
    if (!emu) {
        std::fprintf(stderr, "EmuInitEmulation failed\n");
        std::exit(1);
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
    double s = secondsFor([&] {
        if (perByte) {
            for (size_t i = 0; i < stream.size(); ++i)
                EmuPutChar(emu, bytes[i]);
        } else {
            for (size_t at = 0; at < stream.size(); at += 4096)
                EmuPutString(emu, bytes + at, uint32_t(std::min<size_t>(4096, stream.size() - at)));
        }
    });
    EmuCloseEmulation(emu);
    VioDestroyPS(ps);
    return s;
}

double libvterm(const std::string& stream)
{
    VTerm* vt = vterm_new(kRows, kCols);
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    double s = secondsFor([&] {
        for (size_t at = 0; at < stream.size(); at += 4096)
            vterm_input_write(vt, stream.data() + at, std::min<size_t>(4096, stream.size() - at));
    });
    vterm_free(vt);
    return s;
}

} // namespace

int main()
{
    size_t megabytes = 100;
    if (const char* env = std::getenv("KX_BENCH_MB"))
        megabytes = std::strtoul(env, nullptr, 10);
    size_t size = megabytes * 1000 * 1000;

    struct Stream {
        const char* name;
        std::string (*make)(size_t);
    } streams[] = {
        {"plain text, CR LF", plainText},
        {"dense ANSI colour", denseAnsi},
        {"VT100 full screen", vt100FullScreen},
    };
    std::printf("%-18s %6s %11s %11s %11s %11s %9s %9s %9s\n", "stream", "MB", "VT100 MB/s", "BBS MB/s", "VT100 1by1",
                "vterm MB/s", "VT100/vt", "BBS/vt", "1by1/vt");
    const char* only = std::getenv("KX_BENCH_ONLY"); // a stream's first letter: p, d or V
    for (const Stream& st : streams) {
        if (only && *only != st.name[0])
            continue;
        std::string data = st.make(size);
        double mb = double(data.size()) / 1e6;
        double vt100 = mb / ours(data, EMU_VT100);
        double bbs = mb / ours(data, EMU_ANSIBBS);
        double single = mb / ours(data, EMU_VT100, true);
        double ref = mb / libvterm(data);
        std::printf("%-18s %6.1f %11.1f %11.1f %11.1f %11.1f %9.2f %9.2f %9.2f\n", st.name, mb, vt100, bbs, single, ref,
                    vt100 / ref, bbs / ref, single / ref);
        std::fflush(stdout);
    }
    return 0;
}
