// Reading the port table file. The file is named by the environment, so it may be anything: a
// device that never ends (/dev/zero), a FIFO nobody writes, a huge log. Only a regular file of
// at most kMaxPortTableFileBytes is read; anything else is refused with an error number.
#pragma once

#include <cstddef>
#include <string>

namespace kxcomio::platform {

// Far more than nine "comN=/path" lines need, small enough to read whole at every start.
constexpr size_t kMaxPortTableFileBytes = 64 * 1024;

// Reads the file at `path` into `text`. Returns 0, or ENOENT (and other open errors) when it
// cannot be opened, EINVAL when it is not a regular file, EFBIG when it is larger than
// kMaxPortTableFileBytes. `text` is empty on failure.
int readPortTableFile(const std::string& path, std::string& text);

} // namespace kxcomio::platform
