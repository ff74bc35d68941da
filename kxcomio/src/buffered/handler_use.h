// How calls reach the buffered handler of a port. Every call that works on the handler holds
// a HandlerUse for as long as it does; the kill first takes the handler off the port (later
// calls find none), wakes the calls still inside it, and frees it only once the last one has
// left. So a reader waiting in the handler on another thread never wakes in freed memory.
#pragma once

#include "kxcomio/frame.h"

struct BuffHandler;

namespace kxcomio::buffered {

class HandlerUse {
public:
    // Enters the port's handler; holds none when the port has none (or it is being killed).
    explicit HandlerUse(CommPort* port) noexcept;
    ~HandlerUse();
    HandlerUse(const HandlerUse&) = delete;
    HandlerUse& operator=(const HandlerUse&) = delete;

    explicit operator bool() const noexcept { return handler_ != nullptr; }
    BuffHandler* get() const noexcept { return handler_; }
    BuffHandler* operator->() const noexcept { return handler_; }

private:
    BuffHandler* handler_ = nullptr;
};

// True while a handler runs on the port.
bool handlerRuns(const CommPort* port) noexcept;

// Puts a started handler on the port; false when the port has one already.
bool attachHandler(CommPort& port, BuffHandler* handler) noexcept;

// Takes the handler off the port, wakes the calls waiting in it and waits until every call
// has left it; the caller then owns it alone. Null when the port has no handler, or when
// called on the handler's own thread (its notification), which could never see its callers
// leave.
BuffHandler* detachHandler(CommPort* port);

} // namespace kxcomio::buffered
