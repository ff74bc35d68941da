// The progress line of kxfer, fed by the transfer's status messages: one line per file with
// its name, bytes so far, percentage, rate and time left; errors on lines of their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kxfer {

class Progress {
public:
    using Clock = std::chrono::steady_clock;

    // blockSize: bytes a block number stands for (XModem/YModem report blocks, not bytes).
    Progress(std::FILE* out, bool quiet, uint32_t blockSize) : out_(out), quiet_(quiet), blockSize_(blockSize) { }

    void onStatus(uint16_t msg, const void* datum, Clock::time_point now = Clock::now());
    // Ends an open progress line.
    void finish();

    // For tests: the last line drawn.
    const std::string& lastLine() const { return lastLine_; }
    uint64_t bytes() const { return bytes_; }
    uint64_t size() const { return size_; }

    static std::string formatLine(const std::string& name, uint64_t bytes, uint64_t size, double seconds);

private:
    void startFile(const char* name, const char* info, Clock::time_point now);
    void update(uint64_t bytes, Clock::time_point now, bool force = false);
    void message(uint16_t msg, const void* datum);
    void updateFromBlock(uint16_t block, Clock::time_point now);

    std::FILE* out_;
    bool quiet_;
    uint32_t blockSize_;
    bool open_ = false;
    std::string name_;
    uint64_t size_ = 0;
    uint64_t bytes_ = 0;
    uint16_t lastBlock_ = 0;
    uint64_t blockWraps_ = 0;
    bool countsBytes_ = false; // the file's bytes come as counts, not block numbers
    Clock::time_point started_{};
    Clock::time_point drawn_{};
    std::string lastLine_;
};

} // namespace kxfer
