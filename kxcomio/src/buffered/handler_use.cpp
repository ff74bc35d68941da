#include "buffered/handler_use.h"

#include "buffered/buff_handler.h"

#include <condition_variable>
#include <mutex>
#include <unordered_map>

namespace kxcomio::buffered {
namespace {

// One lock for every port: entering and leaving are short, and the kill is rare. A handler's
// count stays in the map from its first use to its kill, so a call costs no allocation.
struct Registry {
    std::mutex mutex;
    std::condition_variable left;
    std::unordered_map<const BuffHandler*, unsigned> users;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

HandlerUse::HandlerUse(CommPort* port) noexcept
{
    if (port == nullptr)
        return;
    Registry& r = registry();
    std::lock_guard hold(r.mutex);
    handler_ = port->pBuffHandler;
    if (handler_ != nullptr)
        ++r.users[handler_];
}

HandlerUse::~HandlerUse()
{
    if (handler_ == nullptr)
        return;
    Registry& r = registry();
    std::lock_guard hold(r.mutex);
    if (--r.users[handler_] == 0)
        r.left.notify_all();
}

bool handlerRuns(const CommPort* port) noexcept
{
    if (port == nullptr)
        return false;
    Registry& r = registry();
    std::lock_guard hold(r.mutex);
    return port->pBuffHandler != nullptr;
}

bool attachHandler(CommPort& port, BuffHandler* handler) noexcept
{
    Registry& r = registry();
    std::lock_guard hold(r.mutex);
    if (port.pBuffHandler != nullptr)
        return false;
    port.pBuffHandler = handler;
    return true;
}

BuffHandler* detachHandler(CommPort* port)
{
    if (port == nullptr)
        return nullptr;
    Registry& r = registry();
    BuffHandler* handler = nullptr;
    {
        std::lock_guard hold(r.mutex);
        handler = port->pBuffHandler;
        if (handler == nullptr || handler->onHandlerThread())
            return nullptr;
        port->pBuffHandler = nullptr;
    }
    // Outside the registry's lock: waking may need the handler's lock, which a caller inside
    // may hold while it enters or leaves.
    handler->beginClosing();
    std::unique_lock hold(r.mutex);
    r.left.wait(hold, [&] {
        const auto found = r.users.find(handler);
        return found == r.users.end() || found->second == 0;
    });
    r.users.erase(handler);
    return handler;
}

} // namespace kxcomio::buffered
