#include "xfer/zframe_escthread.h"

#include "kxcomio/buffered.h"
#include "xfer/zframe_link.h"
#include "xfer/zframe_subpacket.h"

namespace kxcomio::zm {

bool ZEscapeThread::start() {
  if (thread_.joinable()) return true;
  stopFlag_ = false;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    return false;
  }
  return true;
}

void ZEscapeThread::go(const ZEscapeJob& job) {
  job_ = job;
  goSignal_.fetch_add(1, std::memory_order_release);
  goSignal_.notify_one();
}

void ZEscapeThread::waitDone() {
  const uint32_t want = goSignal_.load(std::memory_order_acquire);
  for (uint32_t done = doneSignal_.load(std::memory_order_acquire); done != want;
       done = doneSignal_.load(std::memory_order_acquire))
    doneSignal_.wait(done, std::memory_order_acquire);
}

void ZEscapeThread::stop() {
  if (!thread_.joinable()) return;
  waitDone();
  stopFlag_ = true;
  goSignal_.fetch_add(1, std::memory_order_release);
  goSignal_.notify_one();
  thread_.join();
}

void ZEscapeThread::run() {
  uint32_t seen = 0;
  for (;;) {
    uint32_t signal = goSignal_.load(std::memory_order_acquire);
    while (signal == seen) {
      goSignal_.wait(signal, std::memory_order_acquire);
      signal = goSignal_.load(std::memory_order_acquire);
    }
    seen = signal;
    if (!stopFlag_) {
      ZEscaper esc(job_.escapeAll);
      size_t n = escapeSubpacketBody({job_.data, job_.length}, esc, escaped_);
      for (uint8_t b : job_.trailer.span()) escaped_[n++] = b;
      queueOutput(port_, {escaped_, n});
      if (job_.flush) CommFlushOutBuff(port_);
    }
    doneSignal_.store(seen, std::memory_order_release);
    doneSignal_.notify_all();
    if (stopFlag_) return;
  }
}

}  // namespace kxcomio::zm
