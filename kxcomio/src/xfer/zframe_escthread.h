// The sender's escaping thread: escapes the data of one subpacket from the start of the
// engine's buffer into its second half and appends it to the port's output area, while the
// sender's own thread computes the check value (at low line speeds) or waits.
//
// Hand-over: go() publishes a new request number, the thread works on the newest request and
// publishes it as done; a request given while the thread is busy is therefore never lost.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "kxcomio/xfer.h"

namespace kxcomio::zm {

class ZEscapeThread {
 public:
  ZEscapeThread(CommPort* port, uint8_t* buffer, size_t escapedOffset)
      : port_(port), buffer_(buffer), escapedOffset_(escapedOffset) {}
  ~ZEscapeThread() { stop(); }
  ZEscapeThread(const ZEscapeThread&) = delete;
  ZEscapeThread& operator=(const ZEscapeThread&) = delete;

  bool start();
  // Gives the go signal for the first length bytes of the buffer.
  void go(size_t length, bool escapeAll);
  // Waits for the done signal of the last go.
  void waitDone();
  // Sets the stop flag, gives the go signal and waits for the thread to end.
  void stop();

 private:
  void run();

  CommPort* port_;
  uint8_t* buffer_;
  size_t escapedOffset_;
  std::thread thread_;
  std::atomic<uint32_t> goSignal_{0};
  std::atomic<uint32_t> doneSignal_{0};
  std::atomic<bool> stopFlag_{false};
  size_t length_ = 0;
  bool escapeAll_ = false;
};

}  // namespace kxcomio::zm
