// Binding the socket service. The library is looked for beside libkxcomio.so first (and, in a
// build tree, in the kxtcpip folder next to the library's folder), then by bare name through
// the loader's usual search. Loading state: 0 not tried, 1 loaded, -1 failed for good.
#include "socket/socket_service.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace kxcomio::socket {
namespace {

constexpr const char* kLibraryName = "libkxtcpip.so";

struct Binding {
    std::mutex mutex;
    int state = 0;
    bool initialised = false;
    void* module = nullptr;
    Service service{};
};

Binding& binding()
{
    static auto* b = new Binding;
    return *b;
}

std::string folderOfThisLibrary()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&folderOfThisLibrary), &info) == 0 || !info.dli_fname)
        return {};
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void* loadModule()
{
    const std::string folder = folderOfThisLibrary();
    if (!folder.empty()) {
        for (const std::string& candidate : {folder + "/" + kLibraryName, folder + "/../kxtcpip/" + kLibraryName})
            if (void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
                return module;
    }
    return dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
}

template <typename F>
bool lookUp(void* module, const char* name, F& entry)
{
    entry = reinterpret_cast<F>(dlsym(module, name));
    return entry != nullptr;
}

bool lookUpAll(void* module, Service& s)
{
    return lookUp(module, "KXTCPIP_INITIALIZE", s.initialize) && lookUp(module, "KXTCPIP_OPENSOCKET", s.openSocket) &&
        lookUp(module, "KXTCPIP_CLOSESOCKET", s.closeSocket) &&
        lookUp(module, "KXTCPIP_QUERYSOCKETCHARREADY", s.queryCharReady) &&
        lookUp(module, "KXTCPIP_READSOCKET", s.read) && lookUp(module, "KXTCPIP_READSOCKETCHAR", s.readChar) &&
        lookUp(module, "KXTCPIP_WRITESOCKET", s.write) && lookUp(module, "KXTCPIP_WRITESOCKETCHAR", s.writeChar) &&
        lookUp(module, "KXTCPIP_FLUSHSOCKETINQUEUE", s.flushInQueue);
}

} // namespace

const Service* boundService()
{
    Binding& b = binding();
    std::lock_guard lock(b.mutex);
    if (b.state < 0)
        return nullptr;
    if (b.state == 0) {
        b.module = loadModule();
        if (!b.module || !lookUpAll(b.module, b.service)) {
            if (b.module)
                dlclose(b.module);
            b.module = nullptr;
            b.state = -1;
            return nullptr;
        }
        lookUp(b.module, "KXTCPIP_SOCKETDESCRIPTOR", b.service.descriptor); // optional
        b.state = 1;
        if (b.service.initialize() != 0) {
            dlclose(b.module); // state stays 1 with the flag off: every later open fails at once
            b.module = nullptr;
            return nullptr;
        }
        b.initialised = true;
    }
    return b.initialised ? &b.service : nullptr;
}

const Service* currentService()
{
    Binding& b = binding();
    std::lock_guard lock(b.mutex);
    return b.state == 1 && b.initialised ? &b.service : nullptr;
}

void bindServiceForTests(const Service* service)
{
    Binding& b = binding();
    std::lock_guard lock(b.mutex);
    b.state = service ? 1 : 0;
    b.initialised = service != nullptr;
    b.service = service ? *service : Service{};
}

void failBindingForTests()
{
    Binding& b = binding();
    std::lock_guard lock(b.mutex);
    b.state = -1;
    b.initialised = false;
}

} // namespace kxcomio::socket
