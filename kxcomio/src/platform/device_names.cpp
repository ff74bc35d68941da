// The old system named serial ports com1 .. com9. On Linux they become /dev/ttyS0 .. ttyS8
// unless a table says otherwise; the table is read once, on the first open by name.
#include "platform/device_names.h"
#include "platform/port_table_file.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace kxcomio::platform {
namespace {

struct PortTable {
    std::mutex mutex;
    bool loaded = false;
    int loadError = 0; // why the table file was refused; comN names then fail to open
    std::array<std::string, 9> paths;
};

PortTable& portTable()
{
    static auto* table = new PortTable;
    return *table;
}

void setDefaults(PortTable& t)
{
    for (size_t i = 0; i < t.paths.size(); ++i)
        t.paths[i] = "/dev/ttyS" + std::to_string(i);
}

// 1..9 for "comN" in any case, else 0.
int comNumber(const std::string& name)
{
    if (name.size() != 4)
        return 0;
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    if (lower(name[0]) != 'c' || lower(name[1]) != 'o' || lower(name[2]) != 'm')
        return 0;
    return name[3] >= '1' && name[3] <= '9' ? name[3] - '0' : 0;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

void applyTable(PortTable& t, const std::string& text)
{
    std::string item;
    std::istringstream items(text);
    while (std::getline(items, item)) {
        std::istringstream parts(item);
        std::string entry;
        while (std::getline(parts, entry, ';')) {
            entry = trimmed(entry);
            if (entry.empty() || entry[0] == '#')
                break;
            const size_t equals = entry.find('=');
            if (equals == std::string::npos)
                continue;
            const int n = comNumber(trimmed(entry.substr(0, equals)));
            const std::string path = trimmed(entry.substr(equals + 1));
            if (n != 0 && !path.empty())
                t.paths[static_cast<size_t>(n - 1)] = path;
        }
    }
}

// A missing file means no table (the defaults stand); a file refused for its kind or size is an
// error, since guessing a device for comN could open the wrong line.
int configuredTableText(std::string& text)
{
    if (const char* inline_table = std::getenv("KXCOMIO_PORTS")) {
        text = inline_table;
        return 0;
    }
    const char* file = std::getenv("KXCOMIO_PORTS_FILE");
    const int error = readPortTableFile(file ? file : "/etc/kxcomio/ports.conf", text);
    return error == ENOENT ? 0 : error;
}

void loadOnce(PortTable& t)
{
    if (t.loaded)
        return;
    setDefaults(t);
    std::string text;
    t.loadError = configuredTableText(text);
    applyTable(t, text);
    t.loaded = true;
}

} // namespace

std::string devicePathFor(const std::string& name)
{
    std::string path;
    devicePathFor(name, path);
    return path;
}

int devicePathFor(const std::string& name, std::string& path)
{
    const int n = comNumber(name);
    if (n == 0) {
        path = name;
        return 0;
    }
    PortTable& t = portTable();
    std::lock_guard lock(t.mutex);
    loadOnce(t);
    path = t.paths[static_cast<size_t>(n - 1)];
    return t.loadError;
}

void loadPortTable(const std::string& text)
{
    PortTable& t = portTable();
    std::lock_guard lock(t.mutex);
    setDefaults(t);
    applyTable(t, text);
    t.loadError = 0;
    t.loaded = true;
}

void resetPortTable()
{
    PortTable& t = portTable();
    std::lock_guard lock(t.mutex);
    t.loaded = false;
}

} // namespace kxcomio::platform
