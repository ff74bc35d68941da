// The file-information text carried in YModem header blocks and ZModem file headers
// ("decimal-size octal-time"), and the conversion of file times to and from it.
//
// Local time and UTC are converted with the C library's time-zone handling (TZ when it is
// set, else the system zone), so daylight saving follows the rules that were in force at the
// time in question rather than one fixed rule.
#include "xfer/files.h"

#include "frame/settings.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace kxcomio {

size_t XferFormatFileInfo(char* buffer, uint64_t size, uint64_t time)
{
    int n = std::snprintf(buffer, 48, "%llu %llo", static_cast<unsigned long long>(size),
                          static_cast<unsigned long long>(time));
    return n > 0 ? static_cast<size_t>(n) : 0;
}

std::string XferFormatFileInfo(uint64_t size, uint64_t time)
{
    char buffer[48];
    size_t n = XferFormatFileInfo(buffer, size, time);
    return std::string(buffer, n);
}

void XferParseFileInfo(const char* text, size_t length, uint64_t* size, uint64_t* time)
{
    uint64_t parsedSize = 0;
    uint64_t parsedTime = 0;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < length && text[i] == ' ')
            ++i;
    };
    if (text != nullptr) {
        skipBlanks();
        while (i < length && text[i] >= '0' && text[i] <= '9')
            parsedSize = parsedSize * 10 + static_cast<uint64_t>(text[i++] - '0');
        skipBlanks();
        while (i < length && text[i] >= '0' && text[i] <= '7')
            parsedTime = parsedTime * 8 + static_cast<uint64_t>(text[i++] - '0');
    }
    if (size != nullptr)
        *size = parsedSize;
    if (time != nullptr)
        *time = parsedTime;
}

uint64_t XferTimeForSendWith(time_t mtime, bool utc)
{
    if (utc)
        return mtime < 0 ? 0 : static_cast<uint64_t>(mtime);
    tzset();
    struct tm local { };
    if (localtime_r(&mtime, &local) == nullptr)
        return 0;
    // The local wall-clock time, counted as if it were UTC.
    time_t asUtc = timegm(&local);
    return asUtc < 0 ? 0 : static_cast<uint64_t>(asUtc);
}

namespace {

bool usesUtc(char protocol)
{
    const LibrarySettings& settings = librarySettings();
    return protocol == 'Y' ? settings.utcYModem : protocol == 'Z' && settings.utcZModem;
}

} // namespace

uint64_t XferTimeForSend(time_t mtime, char protocol)
{
    bool utc = usesUtc(protocol);
    return XferTimeForSendWith(mtime, utc);
}

namespace {

// 1980-01-01 00:00 local time: the earliest time the old file systems could store.
time_t earliestStorable()
{
    struct tm start { };
    start.tm_year = 80;
    start.tm_mday = 1;
    start.tm_isdst = -1;
    return mktime(&start);
}

} // namespace

bool XferTimeFromReceived(uint64_t seconds, bool utc, time_t* result)
{
    if (seconds == 0 || seconds > static_cast<uint64_t>(INT64_MAX / 2))
        return false;
    tzset();
    time_t t = static_cast<time_t>(seconds);
    if (!utc) {
        // The seconds name a local wall-clock time.
        struct tm wall { };
        if (gmtime_r(&t, &wall) == nullptr)
            return false;
        wall.tm_isdst = -1;
        t = mktime(&wall);
        if (t == static_cast<time_t>(-1))
            return false;
    }
    if (t < earliestStorable())
        return false;
    *result = t;
    return true;
}

bool XferSetFileTime(const char* path, uint64_t seconds, char protocol)
{
    bool utc = usesUtc(protocol);
    time_t t = 0;
    if (path == nullptr || !XferTimeFromReceived(seconds, utc, &t))
        return false;
    struct timespec times[2]{};
    times[0].tv_nsec = UTIME_OMIT; // last access stays as it is
    times[1].tv_sec = t;
    return utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace kxcomio
