// Local names for files a remote sends. Only the last component of the remote's name is ever
// used, so a received file always lands directly inside the receive directory: drive letters,
// directories (either slash), "." and ".." and control characters cannot steer it elsewhere.
// A name the file system cannot take is cut down to the FAT 8.3 form, and the long name is
// kept in the user.LONGNAME extended attribute.
#include "xfer/files.h"

#include "check/file_system.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace kxcomio {

namespace {

constexpr const char* kFallbackName = "transfer.fil";
constexpr size_t kMaxComponent = 255;

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The remote's name less drive letter and directories, wildcards made harmless: nothing of
// it can name a place outside the receive directory.
std::string baseNameOf(std::string_view sent)
{
    if (sent.size() >= 2 && sent[1] == ':' &&
        ((sent[0] >= 'A' && sent[0] <= 'Z') || (sent[0] >= 'a' && sent[0] <= 'z')))
        sent.remove_prefix(2);
    size_t slash = sent.find_last_of("\\/");
    if (slash != std::string_view::npos)
        sent.remove_prefix(slash + 1);
    std::string base(sent.substr(0, sent.find('\0')));
    for (char& c : base) {
        if (c == '?' || c == '*')
            c = '$';
        else if (isControl(static_cast<unsigned char>(c)))
            c = '!';
    }
    if (base.empty() || base == "." || base == "..")
        base = kFallbackName;
    return base;
}

bool fitsShortFat(const std::string& name)
{
    size_t dot = name.find('.');
    std::string_view stem = std::string_view(name).substr(0, dot);
    std::string_view ext = dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot + 1);
    if (stem.empty() || stem.size() > 8 || ext.size() > 3 || ext.find('.') != std::string_view::npos)
        return false;
    if (dot != std::string::npos && ext.empty())
        return false;
    for (unsigned char c : name)
        if (c == ' ' || std::strchr("\"*+,/:;<=>?[\\]|", c) != nullptr || isControl(c))
            return false;
    return true;
}

// Whether the file system takes this name in that directory (the old full-name query).
bool accepts(const std::string& directory, const std::string& base, XferNameRules rules)
{
    if (base.empty() || base == "." || base == ".." || base.size() > kMaxComponent)
        return false;
    if (directory.size() + base.size() >= PATH_MAX)
        return false;
    for (unsigned char c : base) {
        if (c == '/' || c == 0)
            return false;
        if (rules != XferNameRules::Posix && (isControl(c) || std::strchr("\\:*?\"<>|", c) != nullptr))
            return false;
    }
    return rules != XferNameRules::ShortFat || fitsShortFat(base);
}

// The FAT 8.3 form of a name, for a receive directory on a file system that takes no other.
std::string shortFatName(std::string name)
{
    for (char& c : name)
        if (std::strchr("[]+=;", c) != nullptr)
            c = '!';
    size_t lastDot = name.rfind('.');
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] == '.' && i != lastDot)
            name[i] = '_';
    if (!name.empty() && name.front() == '.')
        name.insert(name.begin(), '@');
    size_t dot = name.find('.');
    if (dot == std::string::npos)
        return name.substr(0, 8);
    std::string ext = name.substr(dot, 4);
    std::string stem = name.substr(0, std::min<size_t>(dot, 8));
    return stem + ext;
}

std::string currentDirectory()
{
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr)
        return "./";
    std::string dir(buffer);
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

} // namespace

std::string XferReceiveDirectory(const char* directory)
{
    if (directory != nullptr && *directory != '\0') {
        char buffer[PATH_MAX];
        if (realpath(directory, buffer) != nullptr) {
            std::string dir(buffer);
            if (dir.back() != '/')
                dir += '/';
            return dir;
        }
    }
    return currentDirectory();
}

std::string XferMakeReceiveNameWith(std::string_view sentName, const std::string& directory, XferNameRules rules,
                                    std::unique_ptr<XferEaList>* ea)
{
    if (ea != nullptr)
        ea->reset();
    std::string base = baseNameOf(sentName);
    if (accepts(directory, base, rules))
        return directory + base;

    for (char& c : base)
        if (std::strchr(":,|<>\"", c) != nullptr)
            c = '!';
    if (accepts(directory, base, rules))
        return directory + base;

    if (ea != nullptr) {
        auto list = std::make_unique<XferEaList>();
        list->name = "user.LONGNAME";
        list->value = base;
        list->value.push_back('\0');
        *ea = std::move(list);
    }
    base = shortFatName(base);
    if (accepts(directory, base, rules))
        return directory + base;

    if (ea != nullptr)
        ea->reset();
    return directory + kFallbackName;
}

std::string XferMakeReceiveName(std::string_view sentName, const char* directory, std::unique_ptr<XferEaList>* ea)
{
    std::string dir = XferReceiveDirectory(directory);
    return XferMakeReceiveNameWith(sentName, dir, XferNameRulesOf(dir), ea);
}

XferNameRules XferNameRulesOf(const std::string& directory)
{
    FileSystemName fs = fileSystemOfPath(directory);
    if (fs.isFat())
        return XferNameRules::ShortFat;
    if (fs.name == "VFAT" || fs.name == "EXFAT" || fs.name == "NTFS" || fs.name == "NTFS3")
        return XferNameRules::LongFat;
    return XferNameRules::Posix;
}

} // namespace kxcomio
