// Child processes of the kxfer tests: lrzsz peers, socat links and kxfer itself, started
// through the shell and waited for with a deadline.
#pragma once

#include <sys/types.h>

#include <string>

namespace kxfertest {

// Starts `/bin/sh -c command`; -1 when it cannot be started.
pid_t spawnShell(const std::string& command);

// Exit code, or -1 when the child overran the deadline (it is then ended by its pid) or died
// on a signal.
int waitChild(pid_t pid, int seconds);

} // namespace kxfertest
