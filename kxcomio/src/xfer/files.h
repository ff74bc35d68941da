// File services shared by the transfer engines: the send list, local names for received files
// (kept inside the receive directory whatever the remote sends), the fixed opening modes, the
// "size octal-time" information text and the dating of received files.
#pragma once

#include "kxcomio/xfer.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kxcomio {

// The longest local path the services produce (the old 260-character limit of the buffers
// is kept for the name part; the directory part is the receive directory as given).
constexpr size_t kXferNameMax = 260;

// ---- send list -------------------------------------------------------------------------
// Builds the entries for a text of specifications (runs of blanks, tabs or commas separate
// them; "quoted" ones may hold both; * and ? are searched; inside quotes \" \\ \* \? \[ are
// those characters, taken literally). protocol 'Y' or 'Z' selects the time convention. Null
// with *noMemory clear: nothing matched.
XferFileEntry* XferBuildSendList(const char* specs, char protocol, bool* noMemory);
void XferFreeSendList(XferFileEntry* list);
// The list entry's name as sent: without drive letter and colon, and with noDirs only the
// part after the last '/'.
std::string XferSendName(const char* entryName, bool noDirs);

// ---- receive names ---------------------------------------------------------------------
// The extended attribute that keeps a name the file system could not take.
struct XferEaList {
    std::string name;       // "user.LONGNAME"
    uint16_t type = 0xFFFD; // EAT_ASCII
    std::string value;      // the long name followed by one zero byte
};

// Kinds of file system as far as names go.
enum class XferNameRules {
    Posix,    // anything but '/' and NUL, at most 255 bytes
    LongFat,  // vfat, exfat, ntfs: no \ : * ? " < > | and control characters, 255 bytes
    ShortFat, // msdos: upper/lower FAT 8.3 only
};
XferNameRules XferNameRulesOf(const std::string& directory);

// Local path for a name sent by the remote. The result always lies directly inside the
// receive directory (null or empty: the current directory). When the name had to be
// shortened and ea is given, *ea receives the long-name attribute.
std::string XferMakeReceiveName(std::string_view sentName, const char* directory, std::unique_ptr<XferEaList>* ea);
// The same with the name rules given (tests, fuzzing).
std::string XferMakeReceiveNameWith(std::string_view sentName, const std::string& directory, XferNameRules rules,
                                    std::unique_ptr<XferEaList>* ea);
// Full form of the receive directory, ending in '/'.
std::string XferReceiveDirectory(const char* directory);

// ---- files -----------------------------------------------------------------------------
class XferFile {
public:
    XferFile() = default;
    explicit XferFile(int fd) : fd_(fd) { }
    XferFile(XferFile&& other) noexcept : fd_(other.fd_), reserved_(other.reserved_)
    {
        other.fd_ = -1;
        other.reserved_ = false;
    }
    XferFile& operator=(XferFile&& other) noexcept;
    ~XferFile() { close(); }
    XferFile(const XferFile&) = delete;
    XferFile& operator=(const XferFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Reads up to buffer.size() bytes (repeats short reads); -1 on error.
    long long read(std::span<uint8_t> buffer);
    // Writes everything; false when the write failed or was short.
    bool write(std::span<const uint8_t> data);
    bool seek(uint64_t position);
    uint64_t position() const;
    uint64_t size() const;
    bool truncate(uint64_t length);
    // Closes the file; room reserved past its end is given back first.
    void close();
    // Notes that room was reserved past the end (XferCreate).
    void setReserved() { reserved_ = true; }

private:
    int fd_ = -1;
    bool reserved_ = false;
};

// The most XferCreate reserves for an announced size: a sender's claim never takes more disk
// than this before the data arrives.
constexpr uint64_t kXferMaxReservation = uint64_t(4) << 20;

XferFile XferOpenRead(const char* path);
// Creates (or empties) a received file and reserves room for the first part of the announced
// size (at most kXferMaxReservation), given back at close.
XferFile XferCreate(const char* path, uint64_t initialSize, const XferEaList* ea);
XferFile XferOpenAppend(const char* path, uint64_t* length);
bool XferExists(const char* path);

// ---- file-information text -------------------------------------------------------------
// "decimal-size octal-time" into buffer (at least 40 bytes); returns the length.
size_t XferFormatFileInfo(char* buffer, uint64_t size, uint64_t time);
std::string XferFormatFileInfo(uint64_t size, uint64_t time);
// Blanks, decimal size, blanks, octal time; stops at the first other character.
void XferParseFileInfo(const char* text, size_t length, uint64_t* size, uint64_t* time);

// ---- times -----------------------------------------------------------------------------
// Seconds to send for a file modified at mtime (protocol 'Y' or 'Z' picks the T setting):
// the true UTC by default, the local time read as UTC when a T item leaves the protocol out.
uint64_t XferTimeForSend(time_t mtime, char protocol);
uint64_t XferTimeForSendWith(time_t mtime, bool utc);
// The file time that a received time stands for; false when it is before 1980-01-01 local.
bool XferTimeFromReceived(uint64_t seconds, bool utc, time_t* result);
// Dates a received file (nothing for time 0 or before 1980); false when nothing was set.
bool XferSetFileTime(const char* path, uint64_t seconds, char protocol);

} // namespace kxcomio
