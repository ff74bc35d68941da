// Where the file fuzz targets put their one scratch file: a memory file system when there is
// one, so that writing, flushing and renaming the file every run costs no disk access (on a
// disk each run's flush limited these targets to a few dozen runs a second).
#pragma once

#include <QString>
#include <unistd.h>

inline QString fuzzScratchFile(const char* name)
{
    const char* folder = ::access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
    return QString::fromLatin1("%1/%2.%3").arg(QLatin1String(folder), QLatin1String(name)).arg(::getpid());
}
