// The binding to the socket service libkxtcpip.so, loaded by name on the first socket open
// and kept for the rest of the process. Socket ports reach the service only through here.
#pragma once

#include <cstdint>

namespace kxcomio::socket {

// The nine operations the library relies on, in the order they are looked up
// ("KXTCPIP_INITIALIZE" .. "KXTCPIP_FLUSHSOCKETINQUEUE"). A socket is a 16-bit handle.
struct Service {
    uint16_t (*initialize)();
    uint16_t (*openSocket)(const char* name, uint16_t* socket);
    uint16_t (*closeSocket)(uint16_t socket);
    uint16_t (*queryCharReady)(uint16_t socket);
    uint16_t (*read)(uint16_t socket, void* buffer, uint16_t size, uint16_t* count);
    uint16_t (*readChar)(uint16_t socket);
    uint16_t (*write)(uint16_t socket, const void* data, uint16_t length, uint16_t* count);
    uint16_t (*writeChar)(uint16_t socket, uint16_t value);
    uint16_t (*flushInQueue)(uint16_t socket);
    // Optional, looked up after the nine: the descriptor behind a socket handle (-1 when there
    // is none), so a buffered handler can wait for a socket's input with poll().
    int (*descriptor)(uint16_t socket);
};

// The bound and initialised service, or null: the caller then fails with 65535. A failure to
// load, look up or initialise is final for the process.
const Service* boundService();

// The bound service without trying to bind (for calls on an already open socket port).
const Service* currentService();

// Makes `service` the bound, initialised service (tests of the socket branches of the port
// calls use a service of their own); null returns to "not tried yet".
void bindServiceForTests(const Service* service);
// Puts the binding in the state a failed load leaves behind.
void failBindingForTests();

} // namespace kxcomio::socket
