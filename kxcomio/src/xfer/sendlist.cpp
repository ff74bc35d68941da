// The list of files to send, built from a text of file specifications: blanks, tabs and
// commas separate them, a "quoted" one may hold both, and * and ? in the last component are
// searched in its directory (hidden files and anything but plain files are left out).
#include "xfer/files.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kxcomio {

namespace {

std::vector<std::string> splitSpecifications(const char* specs)
{
    std::vector<std::string> result;
    const char* p = specs;
    auto isSeparator = [](char c) { return c == ' ' || c == '\t' || c == ','; };
    while (*p != '\0') {
        while (isSeparator(*p))
            ++p;
        if (*p == '\0')
            break;
        std::string spec;
        if (*p == '"') {
            ++p;
            while (*p != '\0' && *p != '"')
                spec += *p++;
            if (*p == '"')
                ++p;
        } else {
            while (*p != '\0' && !isSeparator(*p))
                spec += *p++;
        }
        if (!spec.empty())
            result.push_back(std::move(spec));
    }
    return result;
}

// The full form of a specification: its directory resolved, its last component as given.
// Empty when the directory does not exist.
std::string fullPath(const std::string& spec)
{
    size_t slash = spec.rfind('/');
    std::string dir = slash == std::string::npos ? "." : spec.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? spec : spec.substr(slash + 1);
    char resolved[PATH_MAX];
    if (name.empty() || name == "." || name == ".." || realpath(dir.c_str(), resolved) == nullptr)
        return std::string();
    std::string full(resolved);
    if (full.back() != '/')
        full += '/';
    return full + name;
}

struct EntryBuilder {
    char protocol;
    bool noMemory = false;
    XferFileEntry* head = nullptr;
    XferFileEntry** tail = &head;

    void add(const std::string& path)
    {
        struct stat st {};
        uint64_t size = 0;
        uint64_t time = 0;
        if (stat(path.c_str(), &st) == 0) {
            size = static_cast<uint64_t>(st.st_size);
            time = XferTimeForSend(st.st_mtime, protocol);
        }
        char info[48];
        size_t infoLength = XferFormatFileInfo(info, size, time);
        // One block per entry: the record, then the name, then the information text.
        size_t bytes = sizeof(XferFileEntry) + path.size() + 1 + infoLength + 1;
        auto* block = static_cast<char*>(std::calloc(1, bytes));
        if (block == nullptr) {
            noMemory = true;
            return;
        }
        auto* entry = reinterpret_cast<XferFileEntry*>(block);
        entry->pszName = block + sizeof(XferFileEntry);
        std::memcpy(entry->pszName, path.c_str(), path.size() + 1);
        entry->pszInfo = entry->pszName + path.size() + 1;
        std::memcpy(entry->pszInfo, info, infoLength + 1);
        *tail = entry;
        tail = &entry->pNext;
    }

    void search(const std::string& pattern)
    {
        size_t slash = pattern.rfind('/');
        std::string dir = pattern.substr(0, slash + 1);
        // "*.*" matched names without a dot too.
        std::string mask = pattern.compare(slash + 1, std::string::npos, "*.*") == 0
                               ? std::string(1, '*')
                               : pattern.substr(slash + 1);
        DIR* d = opendir(dir.c_str());
        if (d == nullptr)
            return;
        while (struct dirent* found = readdir(d)) {
            if (found->d_name[0] == '.' || fnmatch(mask.c_str(), found->d_name, 0) != 0)
                continue;
            std::string path = dir + found->d_name;
            struct stat st {};
            if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            add(path);
            if (noMemory)
                break;
        }
        closedir(d);
    }
};

} // namespace

XferFileEntry* XferBuildSendList(const char* specs, char protocol, bool* noMemory)
{
    EntryBuilder builder{protocol};
    if (specs != nullptr) {
        for (const std::string& spec : splitSpecifications(specs)) {
            std::string full = fullPath(spec);
            if (full.empty())
                continue;
            if (full.find_first_of("*?", full.rfind('/')) != std::string::npos)
                builder.search(full);
            else
                builder.add(full);
            if (builder.noMemory)
                break;
        }
    }
    if (noMemory != nullptr)
        *noMemory = builder.noMemory;
    return builder.head;
}

void XferFreeSendList(XferFileEntry* list)
{
    while (list != nullptr) {
        XferFileEntry* next = list->pNext;
        std::free(list);
        list = next;
    }
}

std::string XferSendName(const char* entryName, bool noDirs)
{
    std::string_view name(entryName != nullptr ? entryName : "");
    if (name.size() >= 2 && name[1] == ':')
        name.remove_prefix(2);
    if (noDirs) {
        size_t slash = name.rfind('/');
        if (slash != std::string_view::npos)
            name.remove_prefix(slash + 1);
    }
    return std::string(name);
}

} // namespace kxcomio
