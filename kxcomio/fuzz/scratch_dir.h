// A folder of its own for each fuzz process, on a memory file system when there is one, where
// the receiving engines write their files; emptied after every run.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline const std::string& fuzzScratchDir(const char* name)
{
    static const std::string dir = [name] {
        const char* base = ::access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string path = std::string(base) + "/" + name + "." + std::to_string(::getpid());
        ::mkdir(path.c_str(), 0700);
        return path;
    }();
    return dir;
}

// Removes every file the run left in dir (the engines make no subfolders).
inline void emptyScratchDir(const std::string& dir)
{
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(d)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                ::unlink((dir + "/" + name).c_str());
        }
        ::closedir(d);
    }
}
