#include "core/file_size_signal.h"

#include <csignal>

namespace telyx {

void IgnoreFileSizeSignal()
{
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace telyx
