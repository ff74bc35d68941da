// The list of files to send, built from a text of file specifications: blanks, tabs and
// commas separate them, a "quoted" one may hold both, and * and ? in the last component are
// searched in its directory (hidden files and anything but plain files are left out). Inside
// quotes a backslash before " \ * ? or [ stands for that character itself, never searched:
// a caller with names taken literally quotes each and escapes those five.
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

// Characters that a backslash inside quotes makes literal.
bool isEscapable(char c) { return c == '"' || c == '\\' || c == '*' || c == '?' || c == '['; }

// One specification: its characters and, for each, whether it was escaped (a literal '*' or
// '?' does not search).
struct Specification {
    std::string text;
    std::vector<bool> literal;

    void append(char c, bool isLiteral)
    {
        text += c;
        literal.push_back(isLiteral);
    }
    size_t lastSlash() const { return text.rfind('/'); }
    // True when the last component holds a * or ? that was not escaped.
    bool searches() const
    {
        size_t slash = lastSlash();
        for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < text.size(); ++i)
            if ((text[i] == '*' || text[i] == '?') && !literal[i])
                return true;
        return false;
    }
    // The last component as an fnmatch pattern: escaped characters stay literal there too.
    std::string namePattern() const
    {
        size_t slash = lastSlash();
        std::string pattern;
        for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < text.size(); ++i) {
            if (literal[i] && isEscapable(text[i]))
                pattern += '\\';
            pattern += text[i];
        }
        return pattern;
    }
};

std::vector<Specification> splitSpecifications(const char* specs)
{
    std::vector<Specification> result;
    const char* p = specs;
    auto isSeparator = [](char c) { return c == ' ' || c == '\t' || c == ','; };
    while (*p != '\0') {
        while (isSeparator(*p))
            ++p;
        if (*p == '\0')
            break;
        Specification spec;
        if (*p == '"') {
            ++p;
            while (*p != '\0' && *p != '"') {
                if (*p == '\\' && isEscapable(p[1])) {
                    spec.append(p[1], true);
                    p += 2;
                } else {
                    spec.append(*p++, false);
                }
            }
            if (*p == '"')
                ++p;
        } else {
            while (*p != '\0' && !isSeparator(*p))
                spec.append(*p++, false);
        }
        if (!spec.text.empty())
            result.push_back(std::move(spec));
    }
    return result;
}

// The directory of a specification resolved, ending in '/'. Empty when it does not exist or
// the last component is empty, "." or "..".
std::string fullDirectory(const std::string& spec)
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
    return full;
}

struct EntryBuilder {
    char protocol;
    bool noMemory = false;
    XferFileEntry* head = nullptr;
    XferFileEntry** tail = &head;

    void add(const std::string& path)
    {
        struct stat st { };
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

    // Adds the plain files of dir (ending in '/') whose names match the fnmatch pattern.
    void search(const std::string& dir, const std::string& pattern)
    {
        // "*.*" matched names without a dot too.
        std::string mask = pattern == "*.*" ? std::string(1, '*') : pattern;
        DIR* d = opendir(dir.c_str());
        if (d == nullptr)
            return;
        while (struct dirent* found = readdir(d)) {
            if (found->d_name[0] == '.' || fnmatch(mask.c_str(), found->d_name, 0) != 0)
                continue;
            std::string path = dir + found->d_name;
            struct stat st { };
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
        for (const Specification& spec : splitSpecifications(specs)) {
            std::string dir = fullDirectory(spec.text);
            if (dir.empty())
                continue;
            size_t slash = spec.lastSlash();
            if (spec.searches())
                builder.search(dir, spec.namePattern());
            else
                builder.add(dir + spec.text.substr(slash == std::string::npos ? 0 : slash + 1));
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
