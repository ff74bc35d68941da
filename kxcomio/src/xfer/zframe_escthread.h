// The sender's escaping thread: escapes the data of one subpacket into the second half of the
// engine's buffer and appends it to the port's output area, while the sender's own thread
// computes the check value (at 2400 bps and below).
//
// Hand-over: go() publishes a new request number, the thread works on the newest request and
// publishes it as done; a request given while the thread is busy is therefore never lost.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "kxcomio/xfer.h"

namespace kxcomio::zm {

struct ZEscapeJob {
    const uint8_t* data = nullptr;
    size_t length = 0;
    bool escapeAll = false;
};

class ZEscapeThread {
public:
    ZEscapeThread(CommPort* port, uint8_t* escaped) : port_(port), escaped_(escaped) { }
    ~ZEscapeThread() { stop(); }
    ZEscapeThread(const ZEscapeThread&) = delete;
    ZEscapeThread& operator=(const ZEscapeThread&) = delete;

    bool start();
    // Gives the go signal for a job; the previous one must be done (waitDone()).
    void go(const ZEscapeJob& job);
    // Waits for the done signal of the last go.
    void waitDone();
    // Sets the stop flag, gives the go signal and waits for the thread to end.
    void stop();

private:
    void run();

    CommPort* port_;
    uint8_t* escaped_;
    std::thread thread_;
    // The go and done signals: request numbers under one lock, each with its condition.
    std::mutex lock_;
    std::condition_variable goChanged_;
    std::condition_variable doneChanged_;
    uint32_t goSignal_ = 0;
    uint32_t doneSignal_ = 0;
    bool stopFlag_ = false;
    ZEscapeJob job_;
};

} // namespace kxcomio::zm
