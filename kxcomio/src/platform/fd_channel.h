// The descriptor-based part shared by every Linux channel: non-blocking reads and writes,
// poll() waits, FIONREAD counts.
#pragma once

#include "platform/channel.h"

namespace kxcomio::platform {

class FdChannel : public Channel {
public:
    explicit FdChannel(int fd) : fd_(fd) { }
    ~FdChannel() override;

    int descriptor() const override { return fd_; }
    IoResult readNow(uint8_t* into, size_t size) override;
    IoResult writeNow(const uint8_t* data, size_t size) override;
    WaitResult waitReadable(int timeoutMs) override;
    WaitResult waitWritable(int timeoutMs) override;
    int bytesWaiting(uint32_t& bytes) override;
    int discardInput() override;
    int close() override;
    void detach() override { fd_ = -1; }

protected:
    // What a read that finds the end of input reports: nothing for a pipe whose peer left
    // (the read simply moves no byte), EIO for a tty whose line hung up.
    virtual int endOfInputError() const { return 0; }

    int fd_;
};

// Waits on one descriptor for the given poll events; EINTR restarts with the time left.
WaitResult waitOnDescriptor(int fd, short events, int timeoutMs);

} // namespace kxcomio::platform
