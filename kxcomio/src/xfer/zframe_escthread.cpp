#include "xfer/zframe_escthread.h"

#include "xfer/frame.h"
#include "xfer/zframe_link.h"
#include "xfer/zframe_subpacket.h"

namespace kxcomio::zm {

bool ZEscapeThread::start()
{
    if (thread_.joinable())
        return true;
    stopFlag_ = false;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (...) {
        return false;
    }
    return true;
}

void ZEscapeThread::go(const ZEscapeJob& job)
{
    {
        std::lock_guard guard(lock_);
        job_ = job;
        ++goSignal_;
    }
    goChanged_.notify_one();
}

void ZEscapeThread::waitDone()
{
    std::unique_lock guard(lock_);
    doneChanged_.wait(guard, [this] { return doneSignal_ == goSignal_; });
}

void ZEscapeThread::stop()
{
    if (!thread_.joinable())
        return;
    {
        std::unique_lock guard(lock_);
        doneChanged_.wait(guard, [this] { return doneSignal_ == goSignal_; });
        stopFlag_ = true;
        ++goSignal_;
    }
    goChanged_.notify_one();
    thread_.join();
}

void ZEscapeThread::run()
{
    uint32_t seen = 0;
    for (;;) {
        ZEscapeJob job;
        bool stop = false;
        {
            std::unique_lock guard(lock_);
            goChanged_.wait(guard, [&] { return goSignal_ != seen; });
            seen = goSignal_;
            stop = stopFlag_;
            job = job_;
        }
        if (!stop) {
            ZEscaper esc(job.escapeAll);
            const size_t n = escapeSubpacketBody({job.data, job.length}, esc, escaped_);
            XferQueue(port_, {escaped_, n});
        }
        {
            std::lock_guard guard(lock_);
            doneSignal_ = seen;
        }
        doneChanged_.notify_all();
        if (stop)
            return;
    }
}

} // namespace kxcomio::zm
