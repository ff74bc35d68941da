// Measures, over pty pairs in one run:
//  (a) the raw throughput of a plain read/write loop (the physical limit here);
//  (b) the throughput of bytes delivered through CommReadBuffString by the handler
//      (and, for comparison, through the library's one-step internal read);
//  (c) the round-trip latency of one byte echoed back through two handlers.
// Usage: bench_buffered [megabytes per run] [round trips] [repeats]
#include "buffered/buffered_internal.h"
#include "kxcomio/buffered.h"
#include "kxcomio/port.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <pty.h>
#include <sys/resource.h>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Pty {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    Pty()
    {
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&master, &slave, name, &raw, nullptr) != 0)
            throw std::runtime_error("openpty failed");
    }
    ~Pty()
    {
        ::close(master);
        ::close(slave);
    }
};

// The slave side opened by name as a device port, as an application would.
CommPort& openSlave(const Pty& pty)
{
    CommPort* port = CommOpen2(pty.name);
    if (port == nullptr)
        throw std::runtime_error("CommOpen2 failed");
    return *port;
}

// The master side adopted as a port around the descriptor the program already has.
CommPort& adoptMaster(const Pty& pty)
{
    CommPort* port = CommReOpen(static_cast<std::uint32_t>(pty.master), 0);
    if (port == nullptr)
        throw std::runtime_error("CommReOpen failed");
    return *port;
}

void startHandler(CommPort& port, std::uint16_t ringSize)
{
    BuffHandlerParms parms{};
    parms.pPort = &port;
    parms.usInBuffSize = ringSize;
    parms.usOutBuffSize = 4096;
    if (CommInitBuffHandler(&parms) != 0)
        throw std::runtime_error("CommInitBuffHandler failed");
}

void writeAll(int fd, const std::vector<std::uint8_t>& data, std::size_t total)
{
    std::size_t sent = 0;
    while (sent < total) {
        const std::size_t n = std::min(data.size(), total - sent);
        const ssize_t w = ::write(fd, data.data(), n);
        if (w <= 0)
            throw std::runtime_error("write failed");
        sent += static_cast<std::size_t>(w);
    }
}

std::vector<std::uint8_t> pattern()
{
    std::vector<std::uint8_t> data(4096);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return data;
}

// Wall-clock throughput, and the CPU time the whole process (writer included) spent per
// 100 MB: the second is what the handler costs and suffers little from a busy machine.
struct Run {
    double megabytesPerSecond = 0;
    double cpuSecondsPer100MB = 0;
};

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class Stopwatch {
public:
    Run finish(std::size_t bytes) const
    {
        const double wall = std::chrono::duration<double>(Clock::now() - start_).count();
        const double cpu = processCpuSeconds() - cpuStart_;
        const double megabytes = static_cast<double>(bytes) / 1e6;
        return {megabytes / wall, cpu * 100.0 / megabytes};
    }

private:
    Clock::time_point start_ = Clock::now();
    double cpuStart_ = processCpuSeconds();
};

// (a) A writer thread on the master side, a plain read loop on the slave side.
Run rawThroughput(std::size_t total)
{
    Pty pty;
    const auto data = pattern();
    const Stopwatch watch;
    std::thread writer([&] { writeAll(pty.master, data, total); });
    std::vector<std::uint8_t> buffer(65536);
    std::size_t got = 0;
    while (got < total) {
        const ssize_t n = ::read(pty.slave, buffer.data(), buffer.size());
        if (n <= 0)
            throw std::runtime_error("read failed");
        got += static_cast<std::size_t>(n);
    }
    const Run run = watch.finish(total);
    writer.join();
    return run;
}

enum class Reader { String, OneStep };

// (b) The same writer; the handler reads the slave side and the application takes the bytes
// with CommReadBuffString (or the one-step internal read) in 4096-byte requests.
Run handlerThroughput(std::size_t total, std::uint16_t ringSize, Reader reader)
{
    Pty pty;
    CommPort& port = openSlave(pty);
    startHandler(port, ringSize);
    const auto data = pattern();
    const Stopwatch watch;
    std::thread writer([&] { writeAll(pty.master, data, total); });
    std::vector<std::uint8_t> buffer(4096);
    std::size_t got = 0;
    while (got < total) {
        const auto want = static_cast<std::uint16_t>(std::min(buffer.size(), total - got));
        if (reader == Reader::String) {
            std::uint16_t n = 0;
            if (CommReadBuffString(&port, 5000, buffer.data(), want, &n) != 0)
                throw std::runtime_error("CommReadBuffString timed out");
            got += n;
        } else {
            const std::size_t n = kxcomio::buffered::readAvailable(&port, {buffer.data(), want}, 5000);
            if (n == 0)
                throw std::runtime_error("one-step read timed out");
            got += n;
        }
    }
    const Run run = watch.finish(total);
    writer.join();
    CommKillBuffHandler(&port, nullptr, nullptr);
    CommClose(&port);
    return run;
}

struct Latency {
    double medianUs;
    double p99Us;
};

// (c) Handlers on both sides of one pty: the far side echoes every byte it reads back; the
// near side writes a byte through its output area and waits for the echo.
Latency roundTrip(int rounds)
{
    Pty pty;
    CommPort& near = adoptMaster(pty);
    CommPort& far = openSlave(pty);
    startHandler(near, 4096);
    startHandler(far, 4096);
    std::thread echo([&] {
        for (int i = 0; i < rounds; ++i) {
            const std::uint16_t c = CommReadBuffChr(&far, COMM_WAIT_FOREVER);
            CommBufferByte(&far, static_cast<std::uint8_t>(c));
            CommFlushOutBuff(&far);
        }
    });
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(rounds));
    for (int i = 0; i < rounds; ++i) {
        const auto byte = static_cast<std::uint8_t>(i);
        const auto start = Clock::now();
        CommBufferByte(&near, byte);
        CommFlushOutBuff(&near);
        const std::uint16_t back = CommReadBuffChr(&near, 5000);
        const auto took = Clock::now() - start;
        if (back != byte)
            throw std::runtime_error("echo lost or changed");
        samples.push_back(std::chrono::duration<double, std::micro>(took).count());
    }
    echo.join();
    CommKillBuffHandler(&near, nullptr, nullptr);
    CommKillBuffHandler(&far, nullptr, nullptr);
    CommClose(&far);
    CommClose(&near);
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 99 / 100]};
}

// The machine is shared, so each throughput is measured several times, interleaved; the
// best run (the least disturbed one) and the median are reported.
class Runs {
public:
    void add(const Run& run) { runs_.push_back(run); }
    double best() const
    {
        double b = 0;
        for (const Run& r : runs_)
            b = std::max(b, r.megabytesPerSecond);
        return b;
    }
    double median() const { return middle(&Run::megabytesPerSecond); }
    double cpu() const { return middle(&Run::cpuSecondsPer100MB); }

private:
    double middle(double Run::*field) const
    {
        std::vector<double> values;
        for (const Run& r : runs_)
            values.push_back(r.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    std::vector<Run> runs_;
};

void report(const char* name, const Runs& runs, const Runs* raw)
{
    std::printf("%-40s best %7.1f MB/s  median %7.1f MB/s  cpu %5.2f s/100MB", name, runs.best(), runs.median(),
                runs.cpu());
    if (raw != nullptr)
        std::printf("  (best %5.1f%%, median %5.1f%% of raw)", 100.0 * runs.best() / raw->best(),
                    100.0 * runs.median() / raw->median());
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 32;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5000;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
    const std::size_t total = megabytes * 1000 * 1000;
    constexpr std::uint16_t kRings[] = {10240, 65535};
    try {
        std::printf("buffered handler benchmark: %zu MB per throughput run, %d runs each; %d round trips\n", megabytes,
                    repeats, rounds);
        Runs raw;
        Runs viaString[2];
        Runs viaOneStep[2];
        for (int r = 0; r < repeats; ++r) {
            raw.add(rawThroughput(total));
            for (int i = 0; i < 2; ++i) {
                viaString[i].add(handlerThroughput(total, kRings[i], Reader::String));
                viaOneStep[i].add(handlerThroughput(total, kRings[i], Reader::OneStep));
            }
        }
        report("(a) raw pty read/write loop", raw, nullptr);
        for (int i = 0; i < 2; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "(b) CommReadBuffString, ring %u", kRings[i]);
            report(name, viaString[i], &raw);
            std::snprintf(name, sizeof name, "    one-step internal read, ring %u", kRings[i]);
            report(name, viaOneStep[i], &raw);
        }
        const Latency latency = roundTrip(rounds);
        std::printf("(c) one-byte round trip via 2 handlers: median %.1f us, p99 %.1f us\n", latency.medianUs,
                    latency.p99Us);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_buffered: %s\n", e.what());
        return 1;
    }
    return 0;
}
