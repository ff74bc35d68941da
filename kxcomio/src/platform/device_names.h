// Device names the callers use (com1 .. com9) and the Linux paths they stand for.
#pragma once

#include <string>

namespace kxcomio::platform {

// The path to open for a port name: "comN" (any case, N 1..9) as configured, by default
// /dev/ttyS(N-1); any other name unchanged. The table comes from KXCOMIO_PORTS, else from the
// file named by KXCOMIO_PORTS_FILE, else from /etc/kxcomio/ports.conf (see docs/ports.md).
std::string devicePathFor(const std::string& name);
// The same, with the error that keeps a comN name from being opened: EINVAL or EFBIG when the
// table file is not a regular file or is larger than 64 KiB (see port_table_file.h), else 0.
int devicePathFor(const std::string& name, std::string& path);

// Applies one table text ("com1=/dev/ttyUSB0;com2=/dev/ttyACM0", items separated by ";" or
// new lines, "#" starting a comment line) over the default mapping; for tests and the loader.
void loadPortTable(const std::string& text);
void resetPortTable();

} // namespace kxcomio::platform
