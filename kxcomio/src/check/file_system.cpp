// Linux has no drive letters: a drive number maps to a directory, and the file-system name is
// the type of the mount that holds it, read from /proc/self/mountinfo by device number (with
// statfs as a fallback when the mount table cannot be read).
#include "check/file_system.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace kxcomio {
namespace {

// Mount type of the device dev from the mount table, or "" when not found.
std::string mountTypeOfDevice(dev_t dev)
{
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    const std::string wanted = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string mountId, parentId, majorMinor;
        fields >> mountId >> parentId >> majorMinor;
        if (majorMinor != wanted)
            continue;
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        std::istringstream rest(line.substr(dash + 3));
        std::string type;
        rest >> type;
        return type;
    }
    return {};
}

std::string typeFromMagic(const std::string& path)
{
    struct statfs info { };
    if (statfs(path.c_str(), &info) != 0)
        return {};
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x4d44: return "msdos";
    case 0xEF53: return "ext4";
    case 0x01021994: return "tmpfs";
    case 0x794c7630: return "overlay";
    case 0x9123683E: return "btrfs";
    case 0x58465342: return "xfs";
    default: return "unknown";
    }
}

std::string displayName(const std::string& type)
{
    if (type == "msdos")
        return "FAT";
    std::string name = type;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

} // namespace

FileSystemName fileSystemOfPath(const std::string& path)
{
    FileSystemName result;
    struct stat info { };
    if (stat(path.c_str(), &info) != 0) {
        result.error = errno;
        return result;
    }
    std::string type = mountTypeOfDevice(info.st_dev);
    if (type.empty())
        type = typeFromMagic(path);
    result.name = displayName(type);
    return result;
}

FileSystemName fileSystemOfDrive(unsigned drive)
{
    if (drive == 0)
        return fileSystemOfPath(".");
    if (drive == 3)
        return fileSystemOfPath("/");
    FileSystemName unmapped;
    unmapped.error = ENODEV;
    return unmapped;
}

} // namespace kxcomio
