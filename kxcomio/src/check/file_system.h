// Which file system holds a path, named the way the transfer protocols expect: "FAT" exactly
// for file systems that keep 8.3 names (Linux "msdos"), otherwise the mount's type in capitals.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kxcomio {

struct FileSystemName {
    int error = 0;    // 0, or the system's code when the path could not be examined
    std::string name; // for example "EXT4", "TMPFS", "VFAT", "FAT"
    bool isFat() const { return name == "FAT"; }
};

FileSystemName fileSystemOfPath(const std::string& path);

// The path a drive number stands for: 0 the current directory, 3 (C:) the root; other drives
// are not mapped (error ENODEV).
FileSystemName fileSystemOfDrive(unsigned drive);

// The answer of QFileSystem for the file system `lookup` names (called only after the
// arguments were found valid).
uint16_t fileSystemQuery(const std::function<FileSystemName()>& lookup, uint16_t* pcbName, char* pszName,
                         uint32_t* pfFat);

} // namespace kxcomio
